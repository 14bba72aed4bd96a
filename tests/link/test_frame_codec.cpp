#include "link/frame_codec.h"

#include <gtest/gtest.h>

namespace
{

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

// Sums the bytes modulo 256; an unescaped frame, including its start byte, must sum to 0xFF.
int byteSum(const QByteArray& b)
{
    int s = 0;
    for (char c : b)
        s += static_cast<quint8>(c);
    return s % 256;
}

TEST(FrameCodec, BuildFrameVectors)
{
    struct Case {
        const char* body;
        quint8 checksum;
        const char* wire;
    } cases[] = {
        {"0115000000", 0xEC, "fd0115000000ec"},       // read page 0 of reader 1
        {"01a1003001ff", 0x30, "fd01a1003001fa0530"}, // FF escaped
        {"0115024142 90", 0xD7, "fd011502414290d7"},  // a reply: n = 2, status 90
        {"", 0x02, "fd02"},
        {"03fd", 0x02, "fd03fa0302"},
    };
    for (const auto& c : cases) {
        const QByteArray body = hex(c.body);
        SCOPED_TRACE(c.body);
        // For example, body 01 15 00 00 00 sums to 0x16. FD plus 0x16 is 0x113, and the checksum
        // EC brings the low byte to FF.
        EXPECT_EQ(FrameChecksum(body), c.checksum);
        const QByteArray wire = BuildFrame(body);
        EXPECT_EQ(wire, hex(c.wire));
        const QByteArray plain = UnescapeFrame(wire);
        // A frame is the start byte FD, then the body and a checksum, all escaped. The checksum
        // makes the plain bytes from FD onward sum to FF modulo 256, so it equals 2 minus the body
        // sum. Escaping replaces each byte from FA to FF with FA followed by the byte minus FA, so
        // FD appears only as the start byte. The hex text helpers are checked case by case,
        // including odd digit counts, lower case, blanks and non-hex characters, and the coupler
        // status texts are checked code by code.
        EXPECT_EQ(byteSum(plain), 0xFF);
    }
    EXPECT_EQ(BytesToColonHex(BuildFrame(hex("0115000000"))), QStringLiteral(":FD:01:15:00:00:00:EC"));
}

TEST(FrameCodec, ReplyLengthIsDataPlusSix)
{
    const QByteArray reply = hex("fd011502414290d7");
    // A reply is FD, reader, instruction, n, n data bytes, status and checksum, so it is n + 6
    // bytes long; here that is 2 + 6 = 8.
    EXPECT_EQ(reply.size(), static_cast<quint8>(reply[3]) + 6);
}

TEST(FrameCodec, LongBodiesSumOnlyTheirLengthModulo256)
{
    // The sum covers only the first (body length modulo 256) bytes. With 256 bytes nothing is
    // summed and the checksum is 2; with 257 bytes only the first byte counts, giving 2 - 0x11.
    QByteArray body(256, '\x11');
    EXPECT_EQ(FrameChecksum(body), 0x02); // nothing summed
    body.append('\x05');                  // 257 bytes: only the first is summed
    EXPECT_EQ(FrameChecksum(body), static_cast<quint8>(2 - 0x11));
}

TEST(FrameCodec, EscapingKeepsTheStartByteUnique)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QByteArray escaped = EscapeFrame(all);
    for (char c : escaped)
        EXPECT_LE(static_cast<quint8>(c), 0xFA);
    EXPECT_EQ(UnescapeFrame(escaped), all);
    // Six of the 256 values, FA to FF, take two bytes each, hence 256 + 6.
    EXPECT_EQ(escaped.size(), 256 + 6);
    const QByteArray wire = BuildFrame(all);
    // After escaping, FD appears only as the start byte, and FF never appears.
    EXPECT_EQ(wire.count(static_cast<char>(0xFD)), 1);
    EXPECT_EQ(wire.count(static_cast<char>(0xFF)), 0);
}

TEST(FrameCodec, UnescapeVectors)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"fa03", "fd"},
        {"fa00", "fa"},
        {"fa05", "ff"},
        {"0102fa", "0102fa"}, // a trailing lone FA stands for itself
        {"fdfa0301", "fdfd01"},
        {"fa07", "01"}, // (FA + 7) mod 256
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Unescaping adds the byte after FA to FA modulo 256, so FA 07 gives 01.
        EXPECT_EQ(UnescapeFrame(hex(c.in)), hex(c.out));
    }
}

TEST(FrameCodec, HexTextForms)
{
    const QByteArray b = hex("fd0115");
    EXPECT_EQ(BytesToHex(b), QStringLiteral("FD0115"));
    EXPECT_EQ(BytesToHexSep(b, QLatin1Char(' ')), QStringLiteral(" FD 01 15"));
    EXPECT_EQ(BytesToColonHex(b), QStringLiteral(":FD:01:15"));
    EXPECT_EQ(BytesToColonHex(QByteArray()), QString());
    EXPECT_EQ(BytesToHex(hex("0aff")), QStringLiteral("0AFF"));
}

TEST(FrameCodec, ColonHexToBytes)
{
    struct Case {
        const char* text;
        const char* bytes;
    } cases[] = {
        {":0a:1B", "0a1b"},  // upper-cased first
        {"0A1B", ""},        // no colon, no bytes
        {":A", "a0"},        // lone digit is the high nibble
        {"::1A", "011a"},    // the first colon converts ":1"
        {":FD:01:", "fd01"}, // a final colon is ignored
        {":zz:12", "0012"},  // non-digits count 0
        {" :12 :34", "1234"}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColonHexToBytes(QString::fromLatin1(c.text)), hex(c.bytes));
    }
}

TEST(FrameCodec, NormalizeColonHex)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"01AB", ":01:AB"}, {"012", ":01:2"}, {"", ":"}, {"0a1b", ":01"}, {":FD:01 15", ":FD:01:15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(NormalizeColonHex(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));
    }
}

TEST(FrameCodec, HexAccumulators)
{
    // HexToByte keeps only the last two digits, so "1FF" gives FF and "123" gives 23. It accepts
    // lower case, and non-hex characters count as 0.
    EXPECT_EQ(HexToByte(QStringLiteral("1FF")), 0xFF);
    EXPECT_EQ(HexToByte(QStringLiteral("xyz")), 0x00);
    EXPECT_EQ(HexToByte(QStringLiteral("123")), 0x23);
    EXPECT_EQ(HexToByte(QString()), 0x00);
    EXPECT_EQ(HexToByte(QStringLiteral("b0")), 0xB0);
    // HexToInt takes only upper-case digits. Anything else counts as 0 but still shifts the
    // result, and only the low 32 bits are kept.
    EXPECT_EQ(HexToInt(QStringLiteral("ff")), 0u); // no upper-casing here
    EXPECT_EQ(HexToInt(QStringLiteral("1A")), 0x1Au);
    EXPECT_EQ(HexToInt(QStringLiteral("1 A")), 0x10Au);            // a blank counts 0 and shifts
    EXPECT_EQ(HexToInt(QStringLiteral("123456789")), 0x23456789u); // 32 bits, no check
}

TEST(FrameCodec, FilterDigits)
{
    // FilterDigits keeps decimal digits, or with true also hex letters, upper-cased: "G" is
    // dropped and "f" becomes F.
    EXPECT_EQ(FilterDigits(QStringLiteral("a1-2 b3"), false), QStringLiteral("123"));
    EXPECT_EQ(FilterDigits(QStringLiteral("a1-2 b3 G f"), true), QStringLiteral("A12B3F"));
    EXPECT_EQ(FilterDigits(QString(), true), QString());
}

TEST(FrameCodec, CouplerStatusTexts)
{
    struct Case {
        quint8 status;
        const char* text;
    } cases[] = {
        {0x51, "mauvais checksum"},
        {0x52, "mauvais instruction"},
        {0x61, "erreur P1P2"},
        {0x62, "erreur P3"},
        {0x71, "carte absente"},
        {0x72, "mauvaise carte"},
        {0x73, "mauvais init"},
        {0x74, "erreur PIN"},
        {0x75, "erreur Eprom"},
        {0x76, "carte inconnue"},
        {0x77, "carte non vierge"},
        {0x78, "bad otp"},
        {0x81, "erreur protection carte"},
        {0x82, "commande incompl\xc3\xa8te"},
        {0x83, "mauvais checksum carte"},
        {0x84, "Eprom : not enough time to write"},
        {0x86, "Erreur coupleur"},
        {0x90, ""},
        {0x91, ""},
        {0x92, ""},
        {0x93, ""},
        {0x9F, ""},
        {0x94, "code $94"},
        {0x9E, "code $9E"},
        {0x53, "code $53"},
        {0x85, "code $85"},
        {0x00, "code $00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Listed codes give their texts, and 90 to 93 and 9F give empty text. Any other code gives
        // "code $" followed by two upper-case hex digits.
        EXPECT_EQ(CouplerStatusText(c.status), QString::fromUtf8(c.text));
    }
}

} // namespace
