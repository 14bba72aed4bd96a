/*
 * Tests WriteCentreList, which reads a memo of one centre per line, four hex digits each, into a
 * plan: the frames to send, the memo to show afterwards, its log lines, a refusal with its
 * message, and result(), which folds the steps' outcomes and the previous command's outcome into
 * one. Uppercase FFFF or the clear flag gives one erase frame with no data and an emptied memo.
 * Lines of another form are either skipped or make the whole memo refused.
 */
#include "pages/centre_list.h"
#include "print_helpers.h"

#include <gtest/gtest.h>

using namespace pages;

namespace
{

// Step statuses: the erase text for a frame with no data, the write text otherwise.
const char* kWriteStatus = "Ecriture de la configuration des centres autorisés";
const char* kEraseStatus = "Ecriture de la configuration - effacement  des centres autorisés";

TEST(CentreList, Parsing)
{
    // memoAfter is the memo shown afterwards; frames holds the bytes of each step in order.
    struct Case {
        const char* memo;
        bool clear;
        const char* error; // nullptr: accepted
        const char* memoAfter;
        QList<QByteArray> frames;
    } cases[] = {
        {"0102\n0304", false, nullptr, "0102\n0304", {hex("a9040004 01020304")}},
        {"0102\r\n0304\r\n", false, nullptr, "0102\r\n0304", {hex("a9040004 01020304")}},
        {"  abcd \n", false, nullptr, "abcd", {hex("a9040002 abcd")}},
        {"0102\n\n0304", false, nullptr, "0102\n\n0304", {hex("a9040004 01020304")}}, // empty line skipped
        // an empty memo sends nothing
        {"", false, nullptr, "", {}},
        {" \r\n ", false, nullptr, "", {}},
        // FFFF as typed erases the reader's list, the memo is emptied
        {"FFFF", false, nullptr, "", {hex("a9040000")}},
        {"FFFF\n0102", false, nullptr, "", {hex("a9040000")}},
        // in lower case it is a centre
        {"ffff\n0102", false, nullptr, "ffff\n0102", {hex("a9040004 ffff0102")}},
        // RAZ: the memo is emptied whatever it holds
        {"0102", true, nullptr, "", {hex("a9040000")}},
        {"junk", true, nullptr, "", {hex("a9040000")}},
        // lines other than four hex digits are skipped
        {"01020\n304", false, nullptr, "01020\n304", {}},
        {"0102\n0G04", false, nullptr, "0102\n0G04", {hex("a9040002 0102")}},
        {"01 2\n0304", false, nullptr, "01 2\n0304", {hex("a9040002 0304")}},
        {"01020304", false, nullptr, "01020304", {}},
        // refused: nothing sent
        {"0102\n030", false, "Erreur : liste de centres\n\r7 car.", nullptr, {}},
        {"0102 0304", false, "Erreur : liste de centres\n\r9 car.", nullptr, {}},
    };
    for (const auto& c : cases) {
        // Names the memo and the clear flag in any failure message.
        SCOPED_TRACE(testing::Message() << '"' << c.memo << '"' << (c.clear ? " clear" : ""));
        const CentreListPlan plan = WriteCentreList(q(c.memo), c.clear);
        QList<QByteArray> frames;
        for (const auto& s : plan.steps)
            frames << s.command.bytes();
        EXPECT_EQ(frames, c.frames);
        // A plan is refused exactly when the case gives an error text.
        EXPECT_EQ(plan.refused, c.error != nullptr);
        if (c.error) {
            EXPECT_EQ(plan.error, q(c.error));
            // A refusal logs its message twice, as status and as debug line, and sends nothing.
            EXPECT_EQ(plan.lines, (LogLines{StatusLine(q(c.error)), DebugLine(q(c.error))}));
            // Its result is false even when the command before succeeded.
            EXPECT_FALSE(plan.result({}, true));
        } else {
            // The shown memo is trimmed at both ends but keeps inner empty lines and skipped lines
            // as typed.
            EXPECT_EQ(plan.memoText, q(c.memoAfter));
            EXPECT_TRUE(plan.error.isEmpty());
        }
        for (const auto& s : plan.steps) {
            // In every step p3 equals the data length, 0 for an erase.
            EXPECT_EQ(s.command.p3, s.command.data.size());
            EXPECT_EQ(s.status, q(s.command.data.isEmpty() ? kEraseStatus : kWriteStatus));
        }
    }
}

TEST(CentreList, DebugLineAndLimit)
{
    const CentreListPlan plan = WriteCentreList(q("0102\n0304"), false);
    // The accepted lines' bytes are joined in order: 0102 and 0304 give 01020304.
    EXPECT_EQ(plan.data, hex("01020304"));
    // The debug line shows each data byte after a colon; with no line accepted the quotes are
    // empty.
    EXPECT_EQ(plan.lines, LogLines{DebugLine(q("-write centers:\":01:02:03:04\""))});
    EXPECT_EQ(WriteCentreList(q("01020\n304"), false).lines, LogLines{DebugLine(q("-write centers:\"\""))});

    QStringList lines;
    for (int i = 0; i < kMaxCentres; ++i)
        lines << QStringLiteral("%1").arg(i, 4, 16, QLatin1Char('0'));
    const CentreListPlan full = WriteCentreList(lines.join(QLatin1Char('\n')), false);
    ASSERT_FALSE(full.refused);
    ASSERT_EQ(full.steps.size(), 1);
    // One frame carries them all: 254 data bytes, two per centre.
    EXPECT_EQ(full.steps[0].command.p3, 254);

    // One centre over the limit refuses the whole list, with no frame.
    lines << QStringLiteral("0200");
    const CentreListPlan over = WriteCentreList(lines.join(QLatin1Char('\n')), false);
    EXPECT_TRUE(over.refused);
    EXPECT_TRUE(over.steps.isEmpty());
}

// With frames sent, the routine's result is theirs; with none, that of the
// command before it; a refused list fails.
TEST(CentreList, Result)
{
    EXPECT_TRUE(WriteCentreList(q(""), false).result({}, true));
    EXPECT_FALSE(WriteCentreList(q(""), false).result({}, false));
    // Every line is skipped, so nothing is sent and the previous false result is kept.
    EXPECT_FALSE(WriteCentreList(q("01020\n304"), false).result({}, false));
    EXPECT_TRUE(WriteCentreList(q("0102"), false).result({true}, false));
    EXPECT_FALSE(WriteCentreList(q("0102"), false).result({false}, true));
    // A failed erase frame fails the routine even after a success.
    EXPECT_FALSE(WriteCentreList(q("FFFF"), false).result({false}, true));
    // "010" is refused, so it fails even after a success.
    EXPECT_FALSE(WriteCentreList(q("010"), false).result({}, true));
}

} // namespace
