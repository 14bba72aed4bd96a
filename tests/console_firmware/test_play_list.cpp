/*
 * Tests the play-list helpers: CSV text written and read back, file rows formatted into the
 * fixed-size grid, wait cells parsed, and rows run as reader commands. RunList builds a
 * PlayListRun over the rows and drives it with a ScriptedSender on a ManualClock. That sender
 * answers Ok, or Refused(0x71) for instructions that okFor rejects, and RunList gathers the sent
 * steps, the trace, the final state, the error text and the pause after the last row.
 */
#include "firmware/play_list.h"
#include "print_helpers.h"
#include "scripted_sender.h"

#include <gtest/gtest.h>

using namespace firmware;
using std::chrono::milliseconds;

namespace
{

TEST(PlayListCsv, CellsReadBackAsWritten)
{
    // Each case is one set of rows whose cells hold separators, quotes, line breaks or accented
    // text, all of which the writer must quote or keep as they are.
    const PlayListRows cases[] = {
        {{"", "54", "00", "00", "0", ""}},
        {{"250", "37", "0", "2", "0", ":01;:02"}},   // ";" inside a cell
        {{"0", "A1", "", "", "3", "say \"hi\""}},    // quotes inside
        {{"\"", "\"\"", "a\"b", ";", "\";\"", "x"}}, // quotes alone and at the edges
        {{"line\r\nbreak", "lf\nonly", "cr\ronly", "", "", ""}},
        {{"", "", "", "", "", ""}, {"1"}, {}}, // empty cells, short rows
        {{"é à ç", "µ", "", "", "", ""}},
    };
    for (const PlayListRows& rows : cases) {
        SCOPED_TRACE(WritePlayListCsv(rows).toStdString());
        PlayListRows expected = rows;
        // An empty row reads back as one empty cell.
        for (QStringList& r : expected)
            if (r.isEmpty())
                r << QString();
        // The round trip must give back every cell unchanged; the only difference allowed is an
        // empty row reading back as one empty cell.
        EXPECT_EQ(ReadPlayListCsv(WritePlayListCsv(rows)), expected);
    }
}

TEST(PlayListCsv, FileTextAsWrittenAndRead)
{
    // Worked example: a cell holding ";" and a cell holding a quote are both quoted, the inner
    // quote is doubled, and every line ends with CRLF, the last one included.
    EXPECT_EQ(WritePlayListCsv({{"Wait", "Ins"}, {"1", ":01;:02", "a\"b"}}),
              q("Wait;Ins\r\n1;\":01;:02\";\"a\"\"b\"\r\n"));
    // Each case maps raw text to the rows it must read as; lines may end with LF or CRLF, empty
    // text gives no rows, and a lone ";" gives two empty cells.
    struct Case {
        const char* text;
        PlayListRows rows;
    } cases[] = {
        {"a;b\nc;d", {{"a", "b"}, {"c", "d"}}},          // LF lines, no final break
        {"a;b\r\n\r\nc\r\n", {{"a", "b"}, {""}, {"c"}}}, // an empty line is a row
        {"\"x;y\";z", {{"x;y", "z"}}},
        {"a\"b;c", {{"a\"b", "c"}}},      // a quote inside a bare cell stays
        {"\"ab\"cd;e", {{"abcd", "e"}}},  // text after the closing quote is kept
        {"\"open;x\ny", {{"open;x\ny"}}}, // an unclosed quote runs to the end
        {";", {{"", ""}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadPlayListCsv(q(c.text)), c.rows);
    }
}

TEST(PlayListGrid, FormattedAsLoaded)
{
    PlayListRows file;
    // Eighty two-cell rows, more than the grid holds.
    for (int i = 0; i < 80; ++i)
        file << QStringList{QString::number(i), "54"};
    file[3] << "x"
            << "y"
            << "z"
            << "w"
            << "v"; // a row of 7 cells widens the grid
    // The grid keeps kPlayListRows rows, the header stands in row 0, and the file's row 49 stays
    // at index 49.
    const PlayListRows grid = FormatPlayList(file);
    ASSERT_EQ(grid.size(), kPlayListRows);
    // The header is padded with an empty seventh cell so it matches the widest row.
    EXPECT_EQ(grid[0], (QStringList{"Wait", "Ins", "P1", "P2", "P3", "Data", ""}));
    EXPECT_EQ(grid[49][0], q("49"));
    for (const QStringList& r : grid)
        EXPECT_EQ(r.size(), 7);

    // With no file the grid still has all its rows: the header, then rows of six empty cells.
    const PlayListRows empty = FormatPlayList({});
    ASSERT_EQ(empty.size(), kPlayListRows);
    EXPECT_EQ(empty[0], PlayListHeader());
    EXPECT_EQ(empty[1], QStringList(6, QString()));
}

TEST(PlayListGrid, WaitCellAndFirstRow)
{
    struct Case {
        const char* cell;
        int wait;
    } cases[] = {{"", -1}, {"abc", -1}, {"0", 0}, {"250", 250}, {" 30 ", 30}, {"-5", -5}, {"1.5", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(PlayListWait(q(c.cell)), c.wait) << c.cell;

    // Only the first row's instruction cell counts; one that holds only spaces counts as empty,
    // even when a later row has a command.
    EXPECT_FALSE(PlayListHasCommands({}));
    EXPECT_FALSE(PlayListHasCommands({{"", "  "}, {"", "54"}}));
    EXPECT_TRUE(PlayListHasCommands({{"", "54"}}));
}

// Records each data text the run shows, in order.
class DataShown final : public PlayListOutput
{
public:
    void setDataText(const QString& text) override { texts << text; }
    QStringList texts;
};

struct RunResult {
    QList<SentStep> sent;
    QStringList trace;
    pages::Operation::State state;
    QString error;
    milliseconds pauseAfterLast;
};

RunResult RunList(const PlayListRows& rows, bool stopOnError,
                  const std::function<bool(quint8 ins)>& okFor = {},
                  const QString& reader = QStringLiteral("3"))
{
    platform::ManualClock clock;
    DataShown out;
    PlayListRun job(rows, reader, stopOnError, out);
    ScriptedSender sender(clock, [&](const pages::OperationStep& s) {
        // Every step is answered Ok, unless okFor is set and rejects its instruction, in which
        // case it is answered Refused(0x71).
        return !okFor || okFor(s.command.ins) ? Ok() : Refused(0x71);
    });
    sender.run(job);
    return {sender.sent, sender.trace(3), job.state(), job.errorText(), job.pauseAfterLast()};
}

TEST(PlayListRun, RowsSentInOrder)
{
    const PlayListRows rows = {
        {"", "54", "0", "0", "0", ""},  // to reader 0, whatever the field says
        {"0", "37", "0", "2", "0", ""}, // no wait
        {"", "", "1", "1", "1", ":01"}, // no instruction: skipped
        {"250", "A9", "B0", "1", "16", " :01:02 "},
        {"0", "34", "0", "3", "300", ""}, // P3 modulo 256
        {"", "15", "", "", "0"},          // short row
    };
    const RunResult r = RunList(rows, false);
    EXPECT_EQ(r.trace, (QStringList{"54@0", "37", "A9 01 02", "34", "15"}));
    EXPECT_EQ(r.state, pages::Operation::State::Done);
    ASSERT_EQ(r.sent.size(), 5);
    // Row "A9": P1 B0, P2 1, P3 16 (0x10), and its trimmed data ":01:02" appends the bytes 01 02.
    EXPECT_EQ(r.sent[2].command.bytes(), QByteArray::fromHex("a9b0011001 02").replace(' ', ""));
    // P3 300 becomes 300 - 256 = 44, which is 0x2C.
    EXPECT_EQ(r.sent[3].command.p3, 0x2C);
    // An empty wait cell waits for the reply; a number means no wait and a pause of that many ms
    // before the row, here 250 before the A9 row.
    const bool waits[] = {true, false, false, false, true};
    const qint64 pauses[] = {0, 0, 0, 250, 0};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.sent[i].waitReply, waits[i]);
        EXPECT_EQ(r.sent[i].pauseBefore.count(), pauses[i]);
        EXPECT_EQ(r.sent[i].command.reader, std::optional<quint8>(i == 0 ? 0 : 3));
    }
    // The pause after the last row comes from that row's wait cell: it is 0 for an empty cell and
    // 100 for "100".
    EXPECT_EQ(r.pauseAfterLast.count(), 0);
    EXPECT_EQ(RunList({{"100", "37", "0", "1", "0"}}, false).pauseAfterLast.count(), 100);
}

TEST(PlayListRun, StopsOnErrorOnlyForRowsThatWait)
{
    // The first row does not wait (its wait cell is "0"), the second waits, and the third is the
    // command after them.
    const PlayListRows rows = {
        {"0", "64", "0", "0", "0"}, {"", "64", "0", "0", "0"}, {"", "37", "0", "1", "0"}};
    const auto cardAbsent = [](quint8 ins) { return ins != 0x64; };
    // With stopOnError set, the second row's refusal ends the run because that row waits; the
    // first row's refusal does not.
    EXPECT_EQ(RunList(rows, true, cardAbsent).trace, (QStringList{"64", "64"}));
    EXPECT_EQ(RunList(rows, true, cardAbsent).state, pages::Operation::State::Failed);
    EXPECT_EQ(RunList(rows, false, cardAbsent).trace, (QStringList{"64", "64", "37"}));
    // When only the row that does not wait is refused, the run goes on even with stopOnError set.
    EXPECT_EQ(RunList({rows[0], rows[2]}, true, cardAbsent).trace, (QStringList{"64", "37"}));
}

TEST(PlayListRun, AnUnreadableNumberEndsTheRun)
{
    // The second row's P3 "x" cannot be read, so only the first row is sent and the run fails with
    // the parse message.
    const RunResult p3 = RunList({{"", "37", "0", "1", "2"}, {"", "37", "0", "1", "x"}, {"", "37"}}, false);
    EXPECT_EQ(p3.trace, QStringList{"37"});
    EXPECT_EQ(p3.state, pages::Operation::State::Failed);
    EXPECT_EQ(p3.error, q("'x' n'est pas une valeur entière correcte"));

    // With an empty reader field, the listing row still goes to reader 0, but the next row needs
    // the reader number and ends the run.
    const RunResult reader =
        RunList({{"", "54", "0", "0", "0"}, {"", "37", "0", "1", "1"}}, false, {}, QString());
    EXPECT_EQ(reader.trace, QStringList{"54@0"});
    EXPECT_EQ(reader.error, q("'' n'est pas une valeur entière correcte"));
}

TEST(PlayListRun, NoMoreThanTheGridsRows)
{
    // Sixty rows are given, yet no more than kPlayListCommandRows of them are sent.
    PlayListRows rows(60, QStringList{"0", "37", "0", "1", "0"});
    EXPECT_EQ(RunList(rows, false).sent.size(), kPlayListCommandRows);
}

} // namespace
