/*
 * Checks the console's command helpers: turning text fields into a command body and frame,
 * deciding whether a body is scrambled and whether its scrambled length fits one byte, and the
 * running maximum that sets the wait delays.
 */
#include "console/command_fields.h"

#include "link/frame_codec.h"

#include <gtest/gtest.h>

namespace
{

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

TEST(CommandBody, FieldsToBytes)
{
    // Each row gives the fields as typed text and the expected body in hex; rows with noData set
    // expect any data text to be dropped.
    struct Case {
        const char* ins;
        const char* p1;
        const char* p2;
        const char* p3;
        const char* data;
        bool noData;
        const char* body;
    } cases[] = {
        {"15", "00", "00", "0", "", true, "15000000"},
        {"A1", "B0", "0", "16", ":01:02", false, "a1b0001 00102"},
        {"15", "0", "0", "300", "", true, "1500002c"},       // P3 modulo 256
        {"15", "x1y", "0 2", "1a2", "", true, "1501020c"},   // digits only
        {"15", "00", "00", "0", ":AA:BB", true, "15000000"}, // NoData drops the data
        {"34", "0", "1", "0", "garbage", false, "34000100"}, // no colon, no data
        {"e0", "0", "0", "0", "", true, "e0000000"},         // Ins is upper-cased by HexToByte
        {"15", "", "", "99999999999999999999", "", true, "150000ff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ins + std::string(" ") + c.p3);
        const auto body =
            BuildCommandBody(QString::fromLatin1(c.ins), QString::fromLatin1(c.p1), QString::fromLatin1(c.p2),
                             QString::fromLatin1(c.p3), QString::fromLatin1(c.data), c.noData);
        // ASSERT ends the test before *body is read if a row is refused.
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(*body, hex(c.body));
    }
    // The frame wraps a body prefixed with reader byte 01 between a leading fd and one trailing
    // byte.
    EXPECT_EQ(BuildFrame(hex("01") + *BuildCommandBody("15", "00", "00", "0", "", true)),
              hex("fd0115000000ec"));
}

TEST(CommandBody, NoDigitInP3IsRefused)
{
    EXPECT_FALSE(BuildCommandBody("15", "0", "0", "", "", true).has_value());
    EXPECT_FALSE(BuildCommandBody("15", "0", "0", "abc", "", true).has_value());
    EXPECT_FALSE(DecimalByte(" ").has_value());
    // Non-digits are skipped and the number is kept modulo 256, as with P3 300, which becomes 300
    // - 256 = 44, or 0x2c, in the body.
    EXPECT_EQ(DecimalByte("lecteur 3"), std::optional<quint8>(3));
    EXPECT_EQ(DecimalByte("256"), std::optional<quint8>(0));
}

TEST(CommandBody, ScramblingRule)
{
    // The arguments are the scrambling flag, the body, and the Ins as typed; that typed text, not
    // the body's first byte, is what must equal "E0".
    EXPECT_FALSE(ShouldScramble(true, hex("a9010000"), "A9")); // P3 0: clear, whatever Ins
    EXPECT_TRUE(ShouldScramble(true, hex("a9010002aabb"), "A9"));
    EXPECT_TRUE(ShouldScramble(true, hex("e0000000"), "E0"));
    EXPECT_FALSE(ShouldScramble(true, hex("e0000000"), "e0")); // exactly "E0"
    EXPECT_FALSE(ShouldScramble(false, hex("e0000000"), "E0"));
    EXPECT_TRUE(ShouldScramble(true, hex("15010001ff"), "15")); // the sender scrambles, SecureCommand decides
}

// The scrambled P3 is the data rounded up to even (at least 8), plus 6, in
// one byte: 248 data bytes give 254, 249 and 250 would wrap to 0.
TEST(CommandBody, ScrambledLengthThatWouldWrap)
{
    const struct {
        quint8 ins;
        int data;
        bool wraps;
    } cases[] = {{0xA9, 0, false},  {0xA9, 7, false},  {0xA9, 248, false}, {0xA9, 249, true},
                 {0xA9, 250, true}, {0xD0, 255, true}, {0x15, 249, false}, {0x11, 300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(c.ins) << std::dec << " " << c.data);
        // The body's P3 byte stays 0 and only the data length varies, so the wrap depends on the
        // Ins byte and the data size: A9 and D0 wrap from 249 bytes, 15 and 11 never do.
        QByteArray body = QByteArray(1, char(c.ins)) + hex("000000") + QByteArray(c.data, '\x11');
        EXPECT_EQ(ScrambledLengthWraps(body), c.wraps);
        EXPECT_EQ(ScrambledDataWraps(c.data), c.data >= 249);
    }
}

TEST(AutoAdjust, RunningMaximumAndDelays)
{
    struct Step {
        qint64 elapsed;
        qint64 max, wait2, wait3;
    } steps[] = {
        {100, 100, 2, 27},  {50, 80, 2, 26}, // 0.8 x 100 > 50
        {70, 70, 1, 26},                     // 0.8 x 80 = 64 <= 70
        {1480, 70, 1, 26},                   // too long: max unchanged, delays recomputed
        {900, 900, 25, 45}, {1479, 1479, 41, 57},
    };
    // One AutoAdjust serves all the steps, so each row's maximum depends on the rows before it.
    AutoAdjust a;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.elapsed);
        const auto r = a.add(s.elapsed);
        EXPECT_EQ(r.max, s.max);
        EXPECT_EQ(r.wait2, s.wait2);
        EXPECT_EQ(r.wait3, s.wait3);
        EXPECT_EQ(r.line, QStringLiteral("Chrono:%1;max:%2;wait2:%3;wait3:%4")
                              .arg(s.elapsed)
                              .arg(s.max)
                              .arg(s.wait2)
                              .arg(s.wait3));
    }
}

} // namespace
