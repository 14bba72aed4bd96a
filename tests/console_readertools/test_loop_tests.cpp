/*
 * Tests the reader command loops. It covers MakeLoopFrame's frame and text for each command, and
 * the CommandLoop job's count, pauses, stop-on-failure and fast mode. It also covers the end-sound
 * threshold and the EchoTest job's comparison, counting and length cap. Jobs run on a
 * ScriptedSender that records each step with its pause and whether it waits for a reply. Each job
 * takes a brace list of options and a seeded QRandomGenerator, so its random blocks and data
 * repeat from run to run.
 */
#include "readertools/loop_tests.h"

#include "scripted_sender.h"

#include <gtest/gtest.h>

using namespace readertools;
using namespace std::chrono_literals;

TEST(LoopFrames, EachCommandItsFrame)
{
    struct Case {
        LoopCommand command;
        QString text; // empty: checked below
        std::optional<quint8> reader;
    };
    // Only Listage names reader 0 explicitly; the others leave the reader unset, and none carries
    // data.
    const Case cases[] = {
        {LoopCommand::Listage, QStringLiteral(":54:00:00:00"), quint8{0}},
        {LoopCommand::Bip, QStringLiteral(":37:00:01:00"), {}},
        {LoopCommand::Gache, QStringLiteral(":34:00:01:00"), {}},
        {LoopCommand::Carte, QStringLiteral(":64:00:00:00"), {}},
    };
    QRandomGenerator rng(1);
    for (const Case& c : cases) {
        const LoopFrame f = MakeLoopFrame(c.command, rng);
        EXPECT_EQ(f.text, c.text);
        EXPECT_EQ(f.command.reader, c.reader);
        EXPECT_TRUE(f.command.data.isEmpty());
    }
    // Read picks a random block. 200 draws check that every p2 is 8-aligned within 0x30..0xE0 and
    // that the text ends with the 8-byte length.
    for (int i = 0; i < 200; ++i) {
        const LoopFrame read = MakeLoopFrame(LoopCommand::Read, rng);
        EXPECT_EQ(read.command.ins, 0x11);
        EXPECT_GE(read.command.p2, 0x30);
        EXPECT_LE(read.command.p2, 0xE0);
        EXPECT_EQ(read.command.p2 % 8, 0);
        EXPECT_TRUE(read.text.startsWith(QStringLiteral(":11:00:")) &&
                    read.text.endsWith(QStringLiteral(":08")));
    }
    const LoopFrame write = MakeLoopFrame(LoopCommand::Write, rng);
    EXPECT_EQ(write.command.ins, 0xA1);
    EXPECT_EQ(write.command.data.size(), 8);
    // The write's display text must come from the same data the frame carries.
    EXPECT_EQ(write.dataText, write.command.dataText());
}

TEST(CommandLoopJob, ACountOfZeroRunsThreeTimesWithPausesBetween)
{
    ScriptedSender sender;
    // The options are Bip, count 0, a 40 ms pause, stop on failure and not fast. A count of 0
    // becomes 3, which initialCount reports.
    CommandLoop job({LoopCommand::Bip, 0, 40ms, true, false}, QRandomGenerator(1));
    sender.run(job);
    ASSERT_EQ(sender.sent.size(), 3);
    EXPECT_EQ(job.counters(), (LoopCounters{3, 0}));
    // The pause falls only between steps: none before the first, 40 ms before each later one.
    EXPECT_EQ(sender.sent[0].pauseBefore, 0ms);
    EXPECT_EQ(sender.sent[1].pauseBefore, 40ms);
    EXPECT_TRUE(sender.sent[0].waitReply);
    EXPECT_EQ(job.initialCount(), 3);
}

TEST(CommandLoopJob, StopsAtTheFirstFailureOnlyWhenAsked)
{
    // Each call makes a new reply function with its own counter, so both senders time out on their
    // own second step.
    auto failSecond = [] {
        return [n = 0](const pages::OperationStep&) mutable {
            return ++n == 2 ? ScriptedSender::TimedOut() : ScriptedSender::Ok();
        };
    };
    ScriptedSender stopping(failSecond());
    CommandLoop stop({LoopCommand::Carte, 6, 0ms, true, false}, QRandomGenerator(1));
    // With stop on failure the loop ends at the timeout after one success. Without it, all six are
    // sent, with five counted good and one bad.
    stopping.run(stop);
    EXPECT_EQ(stopping.sent.size(), 2);
    EXPECT_EQ(stop.counters(), (LoopCounters{1, 1}));

    ScriptedSender going(failSecond());
    CommandLoop go({LoopCommand::Carte, 6, 0ms, false, false}, QRandomGenerator(1));
    going.run(go);
    EXPECT_EQ(going.sent.size(), 6);
    EXPECT_EQ(go.counters(), (LoopCounters{5, 1}));
}

TEST(CommandLoopJob, FastSendsWithoutWaitingAndCountsNothing)
{
    ScriptedSender sender([](const pages::OperationStep&) { return ScriptedSender::TimedOut(); });
    // Fast mode sends without waiting, so even timed-out replies count as neither success nor
    // failure.
    CommandLoop job({LoopCommand::Read, 4, 0ms, true, true}, QRandomGenerator(1));
    sender.run(job);
    ASSERT_EQ(sender.sent.size(), 4);
    for (const auto& s : sender.sent)
        EXPECT_FALSE(s.waitReply);
    EXPECT_EQ(job.counters(), (LoopCounters{0, 0}));
}

TEST(CommandLoopJob, StopEndsTheLoop)
{
    ScriptedSender sender;
    CommandLoop job({LoopCommand::Bip, 100, 0ms, true, false}, QRandomGenerator(1));
    // Cancelling inside the fourth reply ends the loop before a fifth of the hundred steps.
    sender.setReply([&job, n = 0](const pages::OperationStep&) mutable {
        if (++n == 4)
            job.cancel();
        return ScriptedSender::Ok();
    });
    sender.run(job);
    EXPECT_EQ(sender.sent.size(), 4);
}

TEST(EndSound, OnlyAboveTwentyFive)
{
    // The sound is wanted only when it is enabled and the count is above 25.
    EXPECT_FALSE(EndSoundWanted(true, 25));
    EXPECT_TRUE(EndSoundWanted(true, 26));
    EXPECT_FALSE(EndSoundWanted(false, 26));
}

TEST(EchoJob, EchoedDataComparesOk)
{
    ScriptedSender sender([](const pages::OperationStep& s) { return ScriptedSender::Ok(s.command.data); });
    QStringList lines;
    // A count of 0 gives five echoes here, not CommandLoop's three, and the line shows the reply's
    // elapsed time.
    EchoTest job({0, 50, 10ms, true}, QRandomGenerator(3),
                 [&](const pages::LogLine& l, const LoopCounters&) { lines << l.text; });
    sender.run(job);
    ASSERT_EQ(sender.sent.size(), 5);
    for (const auto& s : sender.sent) {
        EXPECT_EQ(s.command.ins, 0xAC);
        EXPECT_EQ(s.command.p3, 50);
        EXPECT_EQ(s.command.data.size(), 50);
    }
    EXPECT_EQ(job.counters(), (LoopCounters{5, 0}));
    EXPECT_EQ(lines.first(), QStringLiteral("Echo (0ms), comparaison ok"));
}

TEST(EchoJob, DifferencesAndFailures)
{
    struct Case {
        pages::CommandResult reply;
        bool stopOnFail;
        int sent;
        LoopCounters counters;
        QString line;
    };
    // A 4-byte reply that differs from the 4 bytes sent counts as a failure. A timed-out command
    // counts as neither, yet both stop the run when stop on failure is set.
    pages::CommandResult other = ScriptedSender::Ok(QByteArray(4, 'x'));
    other.elapsedMs = 12;
    pages::CommandResult failed = ScriptedSender::TimedOut();
    failed.elapsedMs = 2000;
    const Case cases[] = {
        {other, true, 1, {0, 1}, QStringLiteral("Echo (12ms), erreur comparaison")},
        {other, false, 3, {0, 3}, QStringLiteral("Echo (12ms), erreur comparaison")},
        {failed, true, 1, {0, 0}, QStringLiteral("Echo (2000ms), erreur commande")},
        {failed, false, 3, {0, 0}, QStringLiteral("Echo (2000ms), erreur commande")},
    };
    for (const Case& c : cases) {
        ScriptedSender sender([&c](const pages::OperationStep&) { return c.reply; });
        QString last;
        EchoTest job({3, 4, 0ms, c.stopOnFail}, QRandomGenerator(3),
                     [&](const pages::LogLine& l, const LoopCounters&) { last = l.text; });
        sender.run(job);
        EXPECT_EQ(sender.sent.size(), c.sent);
        EXPECT_EQ(job.counters(), c.counters);
        EXPECT_EQ(last, c.line);
    }
}

TEST(EchoJob, LengthIsCappedForTheScrambledReply)
{
    ScriptedSender sender([](const pages::OperationStep& s) { return ScriptedSender::Ok(s.command.data); });
    // 255 is above kMaxEchoLength, so both the data size and p3 are cut to the cap. The warning
    // threshold is separate and applies to lengths above 50.
    EchoTest job({1, 255, 0ms, true}, QRandomGenerator(3));
    EXPECT_TRUE(job.lengthCapped());
    sender.run(job);
    EXPECT_EQ(sender.sent.first().command.data.size(), kMaxEchoLength);
    EXPECT_EQ(sender.sent.first().command.p3, kMaxEchoLength);
    EXPECT_FALSE(EchoTest({1, kMaxEchoLength, 0ms, true}, QRandomGenerator(3)).lengthCapped());
    EXPECT_TRUE(EchoLengthWarning(51));
    EXPECT_FALSE(EchoLengthWarning(50));
}
