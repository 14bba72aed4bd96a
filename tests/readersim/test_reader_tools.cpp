/*
 * Drives a ReaderEngine directly through EngineSender and checks the reader's tool commands:
 * stored files, shown screens, the settable clock, the passage log, antenna page writes and echo.
 * Each test builds its own engine from the fixture's config and ManualClock, sends command bodies
 * with Ask, then reads the results back through tools(), clock() and page(). The suite is
 * instantiated with a bool, so every test runs once with scrambling off and once with it on.
 */
#include "engine_sender.h"

#include "readersim/reader_engine.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

using readersim::ReaderConfig;
using readersim::ReaderEngine;
using readersim::testing::EngineSender;

namespace
{

// P3 defaults to the data length, so the 15-byte name custom\logo.jpg goes with P3 = 15; passing
// p3 sends a P3 that differs from the data, as the text and passage-log tests do.
pages::CommandResult Ask(EngineSender& s, quint8 ins, quint8 p1, quint8 p2, const QByteArray& data = {},
                         std::optional<quint8> p3 = {})
{
    return s.send(pages::OperationStep{
        pages::CommandBody{ins, p1, p2, p3.value_or(static_cast<quint8>(data.size())), data, {}}});
}

// Byte i is i*13+5 cut to 8 bits, so i = 0 gives 5 and i = 20 gives 265 - 256 = 9.
QByteArray Bytes(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(static_cast<char>(i * 13 + 5));
    return b;
}

class ReaderToolsTest : public ::testing::TestWithParam<bool>
{
protected:
    ReaderConfig Config() const
    {
        ReaderConfig c;
        c.number = 1;
        c.scrambling = GetParam();
        return c;
    }
    // Time starts at 0 and moves only through advance, so clock readings are exact.
    platform::ManualClock clock{0};
};

} // namespace

TEST_P(ReaderToolsTest, FilesAreStoredByNameShownAndDeleted)
{
    ReaderEngine engine(Config(), &clock);
    EngineSender s(engine, 1);
    const QByteArray file = Bytes(450);
    EXPECT_TRUE(Ask(s, 0xC1, 0xC2, 'D').ok);
    // The 450 bytes go in chunks of 200, 200 and 50, and the stored file must equal them joined.
    for (int at = 0; at < file.size(); at += 200)
        EXPECT_TRUE(Ask(s, 0xC1, 0xC2, 'C', file.mid(at, 200)).ok);
    EXPECT_TRUE(Ask(s, 0xC1, 0xC2, 'F', "custom\\logo.jpg").ok);
    ASSERT_TRUE(engine.tools().files().contains("custom\\logo.jpg"));
    EXPECT_EQ(engine.tools().files().value("custom\\logo.jpg"), file);

    EXPECT_TRUE(Ask(s, 0xC1, 0xC3, 3, "custom\\logo.jpg").ok);
    EXPECT_EQ(engine.tools().lastScreen(), QStringLiteral("picture 3s custom\\logo.jpg"));
    EXPECT_TRUE(Ask(s, 0xC1, 0xC2, 'S', "custom\\logo.jpg").ok);
    EXPECT_TRUE(engine.tools().files().isEmpty());

    // Missing files, a chunk or an end without a start.
    EXPECT_EQ(Ask(s, 0xC1, 0xC2, 'S', "custom\\logo.jpg").status, 0x6A);
    EXPECT_EQ(Ask(s, 0xC1, 0xC3, 3, "nothing.jpg").status, 0x6A);
    EXPECT_EQ(Ask(s, 0xC1, 0xC2, 'C', "ab").status, 0x61);
    EXPECT_EQ(Ask(s, 0xC1, 0xC2, 'F', "x.jpg").status, 0x61);
}

TEST_P(ReaderToolsTest, TextIsShown)
{
    ReaderEngine engine(Config(), &clock);
    EngineSender s(engine, 1);
    // The data is 14 bytes but P3 is forced to 13; the leading byte 3 appears on screen as 3s.
    EXPECT_TRUE(Ask(s, 0xC1, 0xC1, 'V', QByteArray("\x03Hello world !"), 13).ok);
    EXPECT_EQ(engine.tools().lastScreen(), QStringLiteral("V 3s Hello world !"));
}

TEST_P(ReaderToolsTest, ClockRunsFromWhatWasSet)
{
    ReaderEngine engine(Config(), &clock);
    EngineSender s(engine, 1);
    EXPECT_TRUE(Ask(s, 0xA8, 0, 0, QByteArray::fromHex("15030F010E070900")).ok);
    EXPECT_EQ(engine.clock(), QDateTime(QDate(2021, 3, 15), QTime(14, 7, 9)));
    // After 65 s, 14:07:09 becomes 14:08:14, so the seven bytes read back end 0E 08 0E.
    clock.advance(65000);
    const auto r = Ask(s, 0x28, 0, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.data, QByteArray::fromHex("15030F010E080E"));
    // A month byte of 0D (13) draws 0x61, a two-byte setting 0x62.
    EXPECT_EQ(Ask(s, 0xA8, 0, 0, QByteArray::fromHex("150D0F010E070900")).status, 0x61);
    EXPECT_EQ(Ask(s, 0xA8, 0, 0, QByteArray::fromHex("1503")).status, 0x62);
}

TEST_P(ReaderToolsTest, PassageLogIsReadFiveRecordsAtATime)
{
    ReaderEngine engine(Config(), &clock);
    EngineSender s(engine, 1);
    for (int i = 1; i <= 7; ++i)
        engine.addPassage(QByteArray(16, static_cast<char>(i)));
    const auto page = Ask(s, 0x15, 7, 0);
    EXPECT_EQ(page.data.toHex(), QByteArray("002710002709000000000007"));

    // After P2 = 2, each P2 = 3 read of P3 = 80 gives five 16-byte records: records 1 to 5, then 6
    // and 7 with 48 zero bytes, then only zeros.
    EXPECT_TRUE(Ask(s, 0x15, 7, 2).ok);
    const auto first = Ask(s, 0x15, 7, 3, {}, 80);
    ASSERT_EQ(first.data.size(), 80);
    EXPECT_EQ(first.data.mid(64, 16), QByteArray(16, 5));
    const auto second = Ask(s, 0x15, 7, 3, {}, 80);
    EXPECT_EQ(second.data.left(32), QByteArray(16, 6) + QByteArray(16, 7));
    EXPECT_EQ(second.data.mid(32), QByteArray(48, '\0'));
    EXPECT_EQ(Ask(s, 0x15, 7, 3, {}, 80).data, QByteArray(80, '\0'));

    // Clearing the log empties it.
    EXPECT_TRUE(Ask(s, 0xA9, 7, 1).ok);
    EXPECT_EQ(engine.tools().passageCount(), 0);
}

TEST_P(ReaderToolsTest, LevelsWrittenToTheLinkedAntenna)
{
    ReaderConfig c = Config();
    c.antennaVersionText = "Antenne Active V 5.70";
    ReaderEngine engine(c, &clock);
    EngineSender s(engine, 1);
    // The data of 0xA6 is a whole inner A9 command whose two bytes land in page 8, as the direct
    // 0xA9 write below does.
    EXPECT_TRUE(Ask(s, 0xA6, 0, 0, QByteArray::fromHex("A90800027873")).ok);
    EXPECT_EQ(engine.page(8), QByteArray::fromHex("7873"));
    EXPECT_TRUE(Ask(s, 0xA9, 8, 0, QByteArray::fromHex("6F6A")).ok);
    EXPECT_EQ(engine.page(8), QByteArray::fromHex("6F6A"));
}

TEST_P(ReaderToolsTest, EchoReturnsTheData)
{
    ReaderEngine engine(Config(), &clock);
    EngineSender s(engine, 1);
    const QByteArray data = Bytes(244);
    const auto r = Ask(s, 0xAC, 0, 0, data);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.data, data);
}

// Bool() yields false and true, which Config() puts into scrambling through GetParam().
INSTANTIATE_TEST_SUITE_P(ScrambledAndClear, ReaderToolsTest, ::testing::Bool());
