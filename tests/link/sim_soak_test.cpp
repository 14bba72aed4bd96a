// Replies of the simulated reader's engine through the receive routine: the
// console's module and the reader must stay in step over thousands of frames.
#include "test_module.h"

#include "readersim/reader_engine.h"

#include "../readersim/console_side.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace
{

using readersim::ReaderEngine;
using readersim::testing::ConsoleSide;

// Builds a frame to the given reader from the instruction, P1, P2 and a zero byte. Only the sync
// instruction is secured, and only then is session changed, so other callers can pass a throwaway
// counter.
QByteArray command(quint8 reader, quint8 ins, quint8 p1, quint8 p2, quint16& session)
{
    QByteArray body;
    body.append(char(ins)).append(char(p1)).append(char(p2)).append(char(0));
    if (ins == kSyncInstruction)
        SecureCommand(body, session); // the session counter receives the new value
    return BuildFrame(QByteArray(1, char(reader)) + body);
}

TEST(SimulatorSoak, TenThousandRepliesInRandomPieces)
{
    TestModule m;
    m.console.options[ConsolePort::Option::LogInOut] = false;
    readersim::ReaderConfig config;
    config.number = 2;
    // CountingRandom and the fixed seed 424242 make every run produce the same sequence of replies
    // and faults.
    ReaderEngine engine(config, nullptr, readersim::testing::CountingRandom());
    QRandomGenerator rng(424242);

    // Synchronisation: the console's counter takes the new session value.
    QList<QByteArray> segments;
    QList<bool> standAlone;
    quint16 session = m.replies.counter;
    // The sync reply is the first segment. The session value SecureCommand produced is copied to
    // the module and then to the model, so all three start in step.
    segments << engine.handleFrame(UnescapeFrame(command(2, kSyncInstruction, 0, 0, session)));
    m.replies.counter = session;
    standAlone << false;
    ConsoleSide side;
    side.counter = m.replies.counter;

    int replies = 0;
    while (replies < 10000) {
        // Kinds 0 to 3, each 1 in 40, arm one fault on the next reply: bad checksum, garbage
        // before, one silent reply, or status 0x53 on instruction 0x15. Kind 4 sends an event with
        // 0 to 11 random bytes. All other kinds are page reads of pages 0 to 8.
        const int kind = int(rng.bounded(40));
        if (kind == 0)
            engine.corruptNext(ReaderEngine::Corruption::BadChecksum);
        else if (kind == 1)
            engine.corruptNext(ReaderEngine::Corruption::GarbageBefore);
        else if (kind == 2)
            engine.silenceNext(1);
        else if (kind == 3)
            engine.injectStatus(0x15, 0x53);
        QByteArray out;
        if (kind == 4) {
            QByteArray data;
            for (int i = int(rng.bounded(12)); i > 0; --i)
                data.append(char(rng.bounded(256)));
            out = engine.unsolicitedFrame(0x5A, data);
        } else {
            quint16 unused = 0;
            out = engine.handleFrame(UnescapeFrame(command(2, 0x15, quint8(rng.bounded(9)), 0, unused)));
        }
        // A silenced reply gives no bytes and is not counted, so the loop runs until 10000
        // non-empty replies exist.
        if (out.isEmpty())
            continue;
        segments << out;
        // Garbage glued before a frame goes up to its start byte: it comes alone.
        standAlone << (kind == 1);
        ++replies;
    }

    // What the console must queue, frame by frame, by the reader test's model.
    QList<ConsoleSide::Reply> expected;
    for (const QByteArray& s : segments)
        if (auto r = side.receive(s); r && r->checksumOk && r->unscrambled && r->status != 0x53)
            expected << *r;
    ASSERT_GT(expected.size(), 9000);

    QByteArray pending;
    auto deliver = [&] {
        while (!pending.isEmpty()) {
            // Each piece is 1 to min(remaining, 48) bytes long. Frames are therefore split at
            // random points, and several frames can share one call.
            const qsizetype take = 1 + rng.bounded(qMin<qsizetype>(pending.size(), 48));
            m.dm->ReceiveData(pending.left(take));
            pending.remove(0, take);
        }
    };
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // Pending bytes are flushed first, so a garbage-led segment starts a call and is delivered
        // whole.
        if (standAlone[i]) {
            deliver();
            m.dm->ReceiveData(segments[i]);
        } else {
            pending += segments[i];
        }
    }
    deliver();

    ASSERT_EQ(m.console.queue.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QByteArray& q = m.console.queue[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(quint8(q[2]), expected[i].ins);
        ASSERT_EQ(q.mid(4, quint8(q[3])), expected[i].data);
        ASSERT_EQ(quint8(q[q.size() - 2]), expected[i].status);
    }
    // After all frames, the module, the engine and the model must hold the same counter.
    EXPECT_EQ(m.replies.counter, engine.sessionCounter());
    EXPECT_EQ(m.replies.counter, side.counter);
    EXPECT_TRUE(m.console.log.filter(">*>Erreur de synchro (pc)").isEmpty());
    // Each checksum error line must be matched by exactly one "-<ccmd<" line.
    EXPECT_EQ(m.console.log.filter("ERREUR CHECKSUM").size(), m.console.log.filter("-<ccmd<").size());
}

} // namespace
