/*
 * Checks the plain helpers behind the BLE and degraded-mode tools: level arithmetic and labels,
 * the level-write frame and when it is wrapped, the firmware gate, the passage memory commands and
 * record decoding, the PassageFetch job, and the reader clock's write frame and reply check. Local
 * helpers build inputs byte by byte, so a decode test fails on any shift of offsets. PassageFetch
 * runs to its end on a ScriptedSender, which answers each step from a script and keeps every step
 * sent. The tests can therefore compare both the frames the job sent and the lines it emitted.
 */
#include "readertools/ble_passage.h"

#include "scripted_sender.h"

#include <gtest/gtest.h>

using namespace readertools;

namespace
{

// Fills only the three version fields the cases vary; antenna defaults to 0 so plain Big and Mini
// readers need no antenna argument.
pages::ReaderVersion Version(pages::ReaderType type, int number, int antenna = 0)
{
    pages::ReaderVersion v;
    v.readerType = type;
    v.versionNumber = number;
    v.antennaVersion = antenna;
    return v;
}

// Lays out one 16-byte passage record big-endian: 7 id bytes (bits above 56 are dropped), 1 type
// byte, 6 date bytes, 1 state byte and a trailing zero. For example, id 0x01020304050607 gives the
// bytes 01 02 03 04 05 06 07.
QByteArray Record(quint64 id, quint8 type, quint64 date, quint8 state)
{
    QByteArray r;
    for (int i = 6; i >= 0; --i)
        r.append(static_cast<char>(id >> (8 * i)));
    r.append(static_cast<char>(type));
    for (int i = 5; i >= 0; --i)
        r.append(static_cast<char>(date >> (8 * i)));
    r.append(static_cast<char>(state));
    r.append('\0');
    return r;
}

} // namespace

TEST(BleLevels, RangeAndLabels)
{
    // Slider positions 1, 6 and 10 give high levels 174, 99 and 75. 99 is 0x63, hence the label
    // $63, and its low level 94 is 0x5E. A high of 3 gives a low of 0, so the low level never goes
    // negative in these cases.
    const int positions[] = {1, 6, 10};
    const int highs[] = {174, 99, 75};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(HighLevelForRange(positions[i]), highs[i]);
    EXPECT_EQ(LevelLabel(99), QStringLiteral("$63"));
    EXPECT_EQ(LowLevelFor(99), 94);
    EXPECT_EQ(LevelLabel(LowLevelFor(99)), QStringLiteral("$5E"));
    EXPECT_EQ(LowLevelFor(3), 0);
}

TEST(BleLevels, WriteGoesThroughTheAntennaOnlyForTheBigReaderItself)
{
    // Reader 1 on a linked-antenna reader gets the level frame behind a four-byte prefix whose
    // last byte, 06, equals the length of the inner frame. Reader 129 and a plain Big reader get
    // the bare frame, whose last two bytes 78 and 73 are 120 and 115.
    const auto linked = Version(pages::ReaderType::BigLinkedAntenna, 600, 570);
    EXPECT_EQ(BleLevelWriteCommand(120, 115, linked, 1).bytes(),
              QByteArray::fromHex("A6000006A908000278 73").replace(' ', ""));
    EXPECT_EQ(BleLevelWriteCommand(120, 115, linked, 129).bytes(), QByteArray::fromHex("A90800027873"));
    EXPECT_EQ(BleLevelWriteCommand(120, 115, Version(pages::ReaderType::Big, 600), 1).bytes(),
              QByteArray::fromHex("A90800027873"));
    EXPECT_EQ(BleLevelWriteLine(120, 115), QStringLiteral(">> set values 120 ($78) - 115 ($73)"));
}

TEST(BleLevels, FirmwareCheck)
{
    struct Case {
        pages::ReaderVersion v;
        bool ok;
    };
    // The cases put the bounds at version 591 for Big, and at version 581 with antenna 563 for the
    // linked type, where either one being low fails; a Mini reader fails even with a higher
    // number.
    const Case cases[] = {
        {Version(pages::ReaderType::Big, 591), true},
        {Version(pages::ReaderType::Big, 590), false},
        {Version(pages::ReaderType::BigLinkedAntenna, 581, 563), true},
        {Version(pages::ReaderType::BigLinkedAntenna, 581, 562), false},
        {Version(pages::ReaderType::BigLinkedAntenna, 580, 600), false},
        {Version(pages::ReaderType::Mini, 700), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BleFirmwareRecentEnough(c.v), c.ok) << c.v.versionNumber;
}

TEST(PassageMemory, CommandsAndWarnings)
{
    // The two clear commands differ only in the third byte, which follows the flag.
    EXPECT_EQ(PassageMemoryCommand().bytes(), QByteArray::fromHex("15070000"));
    EXPECT_EQ(PassageClearCommand(false).bytes(), QByteArray::fromHex("A9070000"));
    EXPECT_EQ(PassageClearCommand(true).bytes(), QByteArray::fromHex("A9070100"));
    EXPECT_EQ(DegradedModeWarnings(false, false),
              (QStringList{QStringLiteral("!! mode dégradé non activé"),
                           QStringLiteral("!! log mode dégradé non activé")}));
    EXPECT_TRUE(DegradedModeWarnings(true, true).isEmpty());
}

TEST(PassageMemory, RecordsAreReadAtTheirOffsets)
{
    // The second record holds the largest 7-byte id, 2^56-1, so all seven bytes must be kept; the
    // seven trailing zero bytes are fewer than a record and yield no third record.
    const QByteArray data =
        Record(0x01020304050607, 3, 0x0000651A2B3C, 9) + Record(72057594037927935ULL, 255, 1, 0);
    const QList<PassageRecord> records = DecodePassageRecords(data + QByteArray(7, '\0'));
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0], (PassageRecord{0x01020304050607ULL, 3, 0x651A2B3CULL, 9}));
    EXPECT_EQ(records[1].cardId, 0xFFFFFFFFFFFFFFULL);
    // The index is printed as " #n", and the id and date in decimal: 0x01020304050607 is
    // 283686952306183 and 0x651A2B3C is 1696213820, five lines per record.
    EXPECT_EQ(PassageRecordLines(2, records[0]),
              (QStringList{QStringLiteral(" #2"), QStringLiteral("IdCarte: 283686952306183"),
                           QStringLiteral("type: 3"), QStringLiteral("date: 1696213820"),
                           QStringLiteral("state: 9")}));
}

TEST(PassageMemory, FetchRunsUntilAnEmptyShortOrFailedReply)
{
    QByteArray full;
    for (int i = 1; i <= 5; ++i)
        full += Record(0x04000000000000ULL + i, 1, 100 + i, 0);
    // Two real records, then 48 zero bytes. "full" is five records, 80 bytes, which is the 0x50
    // length each read asks for.
    const QByteArray partial = full.left(2 * 16) + QByteArray(3 * 16, '\0');
    const QByteArray empty(80, '\0');
    struct Case {
        const char* name;
        QList<pages::CommandResult> replies; // to each 15 07 03 in turn
        int shown;
        bool failed;
    };
    // A partial reply still counts all five slots, zeros included, so three replies show 15
    // records. An all-zero reply, a reply shorter than one 16-byte record, or a refused command
    // ends the run, and only the refusal marks the job failed.
    const Case cases[] = {
        {"two full, one partial, then empty", {Ok(full), Ok(full), Ok(partial), Ok(empty)}, 15, false},
        {"empty at once", {Ok(empty)}, 0, false},
        {"shorter than a record", {Ok(full), Ok(QByteArray(15, '\x05'))}, 5, false},
        {"refused", {Ok(full), Refused(0x6A)}, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qsizetype fetched = 0;
        ScriptedSender sender([&](const pages::OperationStep& s) {
            // Only reads (p2 3) consume the script; the rewind sent first (p2 2) gets a plain Ok,
            // and a read past the script is answered empty.
            return s.command.p2 == 3 ? c.replies.value(fetched++, Ok(empty)) : ScriptedSender::Ok();
        });
        QStringList lines;
        PassageFetch job([&](const QStringList& l) { lines << l; });
        sender.run(job);
        ASSERT_GE(sender.sent.size(), 1);
        EXPECT_EQ(sender.sent.first().command.bytes(), QByteArray::fromHex("15070200"));
        // One rewind, then exactly as many reads as scripted replies: the job stops at the reply
        // that ends it and sends nothing after it.
        EXPECT_EQ(sender.sent.size() - 1, c.replies.size());
        for (qsizetype i = 1; i < sender.sent.size(); ++i)
            EXPECT_EQ(sender.sent[i].command.bytes(), QByteArray::fromHex("15070350"));
        EXPECT_EQ(job.recordsShown(), c.shown);
        EXPECT_EQ(lines.size(), 5 * c.shown);
        EXPECT_EQ(job.state() == pages::Operation::State::Failed, c.failed);
    }
}

TEST(ReaderClock, WriteOfTheFifteenthOfMarch2021)
{
    // The eight data bytes are 0x15 for 21, month 3, day 0x0F, weekday 1 (Monday, with Sunday as
    // 7), hour 0x0E, minutes, seconds and a zero; p3 08 counts them.
    const auto c = ClockWriteCommand(QDateTime(QDate(2021, 3, 15), QTime(14, 7, 9)));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->bytes(), QByteArray::fromHex("A800000815030F010E070900"));
    EXPECT_EQ(ClockWriteLine(QDateTime(QDate(2021, 3, 15), QTime(14, 7, 9))),
              QStringLiteral(">> set rtc to 15/03/2021 14:07:09"));
    // Sunday is 7.
    EXPECT_EQ(ClockWriteCommand(QDateTime(QDate(2021, 3, 21), QTime(0, 0)))->data[3], 7);
    // A date in 1999 yields no command, so callers must handle the empty optional.
    EXPECT_FALSE(ClockWriteCommand(QDateTime(QDate(1999, 12, 31), QTime(0, 0))));
}

TEST(ReaderClock, ReplyIsCheckedBeforeUse)
{
    struct Case {
        pages::CommandResult reply;
        bool good;
    };
    // A good reply is seven bytes in the write's order without the trailing zero. Each bad case
    // changes one thing, and it must both fail and fill the error text.
    const Case cases[] = {
        {ScriptedSender::Ok(QByteArray::fromHex("15030F010E0709")), true},
        {ScriptedSender::Status(0x6D), false},
        {ScriptedSender::Ok(QByteArray::fromHex("15030F010E07")), false},   // 6 bytes
        {ScriptedSender::Ok(QByteArray::fromHex("150D0F010E0709")), false}, // month 13
        {ScriptedSender::Ok(QByteArray::fromHex("15021E010E0709")), false}, // 30 February
        {ScriptedSender::Ok(QByteArray::fromHex("15030F01180709")), false}, // hour 24
        {ScriptedSender::Ok(QByteArray::fromHex("15030F010E3C09")), false}, // minute 60
    };
    for (const Case& c : cases) {
        QString error;
        const auto r = DecodeClockReply(c.reply, &error);
        EXPECT_EQ(r.has_value(), c.good) << c.reply.data.toHex().toStdString();
        EXPECT_EQ(error.isEmpty(), c.good);
    }
    const auto r = DecodeClockReply(cases[0].reply);
    EXPECT_EQ(r->when, QDateTime(QDate(2021, 3, 15), QTime(14, 7, 9)));
    // The line shows the reply's weekday byte in brackets and the gap to the given time with a ±
    // sign: 14:08:14 minus 14:07:09 is 65 seconds, shown as 00:01:05.
    EXPECT_EQ(ClockReadLine(*r, QDateTime(QDate(2021, 3, 15), QTime(14, 8, 14))),
              QStringLiteral("RTC timestamp: 15/03/2021 14:07:09 (1) - ±00:01:05"));
}
