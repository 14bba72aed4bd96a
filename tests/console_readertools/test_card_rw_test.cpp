/*
 * Drives CardRwTest through a ScriptedSender answered by MemoryCard, which takes writes and serves
 * reads back. The tests pin down the write/read pairing, the counters, the colour and log events,
 * block choice and random data. The job alternates a write (0xA1) of 8 random bytes to a block
 * with a read (0x11) of that same block and compares the two. It counts twice its pair count as
 * steps. The step after that budget is still sent, but its reply only ends the run. The cases show
 * the counters as {writes ok, writes failed, reads ok, read errors}.
 */
#include "readertools/card_rw_test.h"

#include "scripted_sender.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace readertools;
using namespace std::chrono_literals;

// Five pairs: five counted writes and reads, then one more write whose reply
// ends the run uncounted.
TEST(CardRwTest, FivePairsSendSixWritesAndFiveReads)
{
    MemoryCard card;
    // std::ref passes the card by reference, so the sender and the test share one card.
    ScriptedSender sender(std::ref(card));
    QList<CardTestEvent> events;
    // The arguments are 5 pairs, selector 255, stop on a failed write, a seeded generator so the
    // run repeats, and a sink for the events.
    CardRwTest job(5, 255, true, QRandomGenerator(7), [&](const CardTestEvent& e) { events.append(e); });
    sender.run(job);

    EXPECT_EQ(job.counters(), (CardTestCounters{5, 0, 5, 0}));
    EXPECT_EQ(sender.count(0xA1), 6);
    EXPECT_EQ(sender.count(0x11), 5);
    // 5 pairs make 10 counted steps plus the uncounted write, 11 frames, and each read targets the
    // block its write has just used.
    ASSERT_EQ(sender.sent.size(), 11);
    EXPECT_EQ(sender.sent.last().command.ins, 0xA1);
    for (int i = 0; i < 10; i += 2) {
        const auto& w = sender.sent[i].command;
        const auto& r = sender.sent[i + 1].command;
        EXPECT_EQ(w.ins, 0xA1);
        EXPECT_EQ(w.p3, 8);
        EXPECT_EQ(w.data.size(), 8);
        EXPECT_EQ(r.ins, 0x11);
        EXPECT_EQ(r.p2, w.p2);
        EXPECT_EQ(r.p3, 8);
        EXPECT_TRUE(r.data.isEmpty());
    }
    EXPECT_EQ(job.state(), pages::Operation::State::Done);
    // remaining() reads -1 once the run has ended, whether it ran out, stopped on a failed write
    // or was cancelled, as the cases below also show.
    EXPECT_EQ(job.remaining(), -1);
    EXPECT_TRUE(job.lastData().isEmpty());
    // The last counted step leaves its block green; the last write is only logged.
    ASSERT_GE(events.size(), 2);
    // The uncounted write emits its own event last, so the last read's event is second to last; it
    // carries the final counters and the verified colour.
    const CardTestEvent& lastRead = events[events.size() - 2];
    EXPECT_EQ(lastRead.cellColour, kCellVerified);
    EXPECT_EQ(lastRead.counters, job.counters());
    EXPECT_EQ(lastRead.lines.first().text, QStringLiteral("Test carte, comparaison ok"));
    EXPECT_FALSE(events.last().cellColour);
    EXPECT_TRUE(events.last().lines.first().text.startsWith(QStringLiteral("Test carte 0, écriture ")));
}

TEST(CardRwTest, LogLinesOfAPair)
{
    ScriptedSender sender(MemoryCard{});
    QStringList lines;
    CardRwTest job(1, 255, true, QRandomGenerator(1), [&](const CardTestEvent& e) {
        for (const auto& l : e.lines)
            lines << l.text;
    });
    sender.run(job);
    ASSERT_EQ(lines.size(), 5); // the pair, then the write that ends the run
    // The block address is printed in upper-case hex after a $, as in the read line. The count in
    // the write line goes from 2 for this one-pair run's first write to 0 for the uncounted one.
    const QString address = QString::number(sender.sent[0].command.p2, 16).toUpper();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Test carte 2, écriture \":"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\" à l'adresse $") + address + QStringLiteral("...")));
    EXPECT_EQ(lines[1], QStringLiteral("Test carte, écriture ok"));
    EXPECT_EQ(lines[2],
              QStringLiteral("Test carte, lecture à l'adresse $") + address + QStringLiteral("..."));
    EXPECT_EQ(lines[3], QStringLiteral("Test carte, comparaison ok"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Test carte 0, écriture \":"))) << lines[4].toStdString();
}

TEST(CardRwTest, BlocksStayInsideTheCardFamilyRange)
{
    struct Case {
        int selector;
        QSet<int> allowed;
    };
    QSet<int> big;
    // Selector 255 allows every 8-aligned block from 0x30 to 0xE0, and selector 63 allows 0x10 to
    // 0x30. The test asserts that 2000 draws from a fixed seed hit every allowed block and no
    // other.
    for (int a = 0x30; a <= 0xE0; a += 8)
        big.insert(a);
    const Case cases[] = {{63, {0x10, 0x18, 0x20, 0x28, 0x30}}, {255, big}};
    for (const Case& c : cases) {
        QRandomGenerator rng(42);
        QSet<int> seen;
        for (int i = 0; i < 2000; ++i)
            seen.insert(TestBlockAddress(c.selector, rng));
        EXPECT_EQ(seen, c.allowed) << c.selector;
    }
}

TEST(CardRwTest, RandomBytesStayBelow254)
{
    QRandomGenerator rng(3);
    // All 254 values from 0 to 253 turn up in 4000 bytes, while 254 and 255 never do.
    const QByteArray data = RandomData(4000, rng);
    ASSERT_EQ(data.size(), 4000);
    QSet<int> values;
    for (char c : data)
        values.insert(static_cast<quint8>(c));
    EXPECT_EQ(values.size(), 254);
    EXPECT_FALSE(values.contains(254));
    EXPECT_FALSE(values.contains(255));
}

TEST(CardRwTest, AFailedWriteStopsTheRunWhenAsked)
{
    // Every command is refused, so only the first write is sent; with the stop flag set the run
    // ends there, and stoppedOnFailedWrite says why.
    ScriptedSender sender([](const pages::OperationStep&) { return ScriptedSender::Status(0x6F); });
    CardRwTest job(5, 255, true, QRandomGenerator(2));
    sender.run(job);
    EXPECT_EQ(sender.sent.size(), 1);
    EXPECT_EQ(job.counters(), (CardTestCounters{0, 1, 0, 0}));
    EXPECT_TRUE(job.stoppedOnFailedWrite());
    EXPECT_EQ(job.remaining(), -1);
}

TEST(CardRwTest, AFailedWriteIsFollowedAfterASecondByAnotherWrite)
{
    // The second write fails, everything else succeeds.
    MemoryCard card;
    int writes = 0;
    ScriptedSender sender([&](const pages::OperationStep& s) {
        if (s.command.ins == 0xA1 && ++writes == 2)
            return ScriptedSender::TimedOut();
        return card(s);
    });
    // With the stop flag off, the failed write is counted and followed by a fresh write rather
    // than a read.
    CardRwTest job(3, 255, false, QRandomGenerator(5));
    sender.run(job);
    // 6 steps counted: W R W(failed) W R W, then the read that ends the run.
    EXPECT_EQ(job.counters(), (CardTestCounters{3, 1, 2, 0}));
    ASSERT_EQ(sender.sent.size(), 7);
    EXPECT_EQ(sender.sent[3].command.ins, 0xA1);
    // The write after a failure waits 1000 ms, while the first step has no pause.
    EXPECT_EQ(sender.sent[3].pauseBefore, 1000ms);
    EXPECT_EQ(sender.sent[0].pauseBefore, 0ms);
    EXPECT_EQ(sender.sent.last().command.ins, 0x11);
}

TEST(CardRwTest, ReadsThatFailOrDifferCountAsReadErrors)
{
    int reads = 0;
    MemoryCard card;
    // Reads 1 to 3 fail in three ways: a bad status, 8 wrong bytes and a 3-byte reply. Each counts
    // as a read error, and only the fourth read matches.
    ScriptedSender sender([&](const pages::OperationStep& s) {
        if (s.command.ins != 0x11)
            return card(s);
        ++reads;
        if (reads == 1)
            return ScriptedSender::Status(0x71);
        if (reads == 2)
            return ScriptedSender::Ok(QByteArray(8, '\x01'));
        if (reads == 3)
            return ScriptedSender::Ok(QByteArray(3, '\x01')); // short reply
        return card(s);
    });
    QList<quint32> colours;
    CardRwTest job(4, 63, true, QRandomGenerator(9), [&](const CardTestEvent& e) {
        if (e.cellColour)
            colours << *e.cellColour;
    });
    sender.run(job);
    EXPECT_EQ(job.counters(), (CardTestCounters{4, 0, 1, 3}));
    // Each write paints its block Written and each read repaints it Failed or Verified. The
    // uncounted last write emits no colour, so four pairs give eight colours.
    EXPECT_EQ(colours, (QList<quint32>{kCellWritten, kCellFailed, kCellWritten, kCellFailed, kCellWritten,
                                       kCellFailed, kCellWritten, kCellVerified}));
}

TEST(CardRwTest, CancelEndsBeforeTheNextStep)
{
    ScriptedSender sender(MemoryCard{});
    CardRwTest job(10, 255, true, QRandomGenerator(4));
    // The job is driven by hand here: next() gives a step and onResult feeds its reply. After
    // cancel(), next() yields nothing and remaining() is -1.
    ASSERT_TRUE(job.next());
    job.onResult(ScriptedSender::Ok());
    job.cancel();
    EXPECT_FALSE(job.next());
    EXPECT_EQ(job.remaining(), -1);
}
