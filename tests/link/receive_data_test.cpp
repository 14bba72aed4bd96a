// The receive routine: recognising, checking and queuing reply frames.
#include "test_time.h"

#include "test_module.h"

#include "link/scrambling.h"

#include <gtest/gtest.h>

#include "platform/pump_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <chrono>
#include <thread>

namespace
{

using Opt = ConsolePort::Option;

constexpr quint16 kSession = 0x1234;

RandomByte seededRandom(quint32 seed)
{
    auto gen = std::make_shared<QRandomGenerator>(seed);
    return [gen] { return static_cast<quint8>(gen->bounded(253)); };
}

// A scrambled reply the reader sends for session value `session`.
QByteArray ScrambledReply(quint8 reader, quint8 ins, const QByteArray& plain, quint8 status, quint16 session,
                          const RandomByte& rnd = seededRandom(7))
{
    return Reply(reader, ins, SecureReplyData(plain, session, rnd), status);
}

// What the routine queues for that reply: the plain data, its length, the
// status and the wire checksum.
QByteArray QueuedScrambled(const QByteArray& wire, const QByteArray& plain)
{
    const QByteArray u = UnescapeFrame(wire);
    QByteArray q = u.left(4) + plain + u.right(2);
    q[3] = static_cast<char>(plain.size());
    return q;
}

struct Row {
    const char* name;
    QList<QByteArray> chunks;
    bool resynchro;
    QStringList log; // exact log lines expected
    QByteArray bufferAfter;
    bool replyDone;
    qint32 lastStatus; // LastStatus starts at 0x77
    QList<QByteArray> queued;
    bool resynchStarted;
    int counterAdvance;
};

class ReceiveTable : public ::testing::TestWithParam<int>
{
};

QList<Row> rows()
{
    const QByteArray good = Reply(1, 0x15, Bytes({0x01, 0x02}), 0x90);
    const QByteArray escaped = Reply(1, 0x15, Bytes({0xFB, 0x02, 0xFA}), 0x90); // holds FA pairs
    const qsizetype firstFa = escaped.indexOf(char(0xFA), 6);
    QByteArray badSum = good;
    badSum[badSum.size() - 1] = static_cast<char>(static_cast<quint8>(badSum.back()) ^ 0x01);
    const QByteArray sReply = Reply(1, 0x15, Bytes({0x01}), 0x53);
    const QByteArray unscrambled = Reply(1, 0x95, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 0x90);
    QByteArray failedCheck = UnescapeFrame(unscrambled);
    QByteArray failedPlain = failedCheck;
    (void)UnsecureReply(failedPlain, kSession + 1);
    const QByteArray garbage = Bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
    const QByteArray longer = good + Bytes({0x11, 0x22});
    const QByteArray longerThenStart = good + Bytes({0x11, 0xFD, 0x22});

    return {
        {"fewer than six bytes", {good.left(5)}, false, {}, good.left(5), false, 0x77, {}, false, 0},
        {"ends inside an escape pair",
         {escaped.left(firstFa + 1)},
         false,
         {},
         escaped.left(firstFa + 1),
         false,
         0x77,
         {},
         false,
         0},
        {"first byte not FD",
         {garbage},
         false,
         {"-erreur reception : " + BytesToColonHex(garbage)},
         {},
         false,
         0x77,
         {},
         false,
         0},
        {"first byte not FD, ending on FA: dropped at once",
         {garbage + Bytes({0xFA})},
         false,
         {"-erreur reception : " + BytesToColonHex(garbage + Bytes({0xFA}))},
         {},
         false,
         0x77,
         {},
         false,
         0},
        {"whole frame and a stray FA: not kept waiting",
         {good + Bytes({0xFA})},
         false,
         {"- FLUSH - " + BytesToColonHex(UnescapeFrame(good + Bytes({0xFA})))},
         {},
         false,
         0x77,
         {},
         false,
         0},
        {"shorter than announced",
         {good.left(good.size() - 1)},
         false,
         {},
         good.left(good.size() - 1),
         false,
         0x77,
         {},
         false,
         0},
        {"longer than announced, no start byte after",
         {longer},
         false,
         {"- FLUSH - " + BytesToColonHex(UnescapeFrame(longer))},
         {},
         false,
         0x77,
         {},
         false,
         0},
        {"longer than announced, cut to the next start byte",
         {longerThenStart},
         false,
         {"- FLUSH - " + BytesToColonHex(UnescapeFrame(longerThenStart))},
         Bytes({0xFD, 0x22}),
         false,
         0x77,
         {},
         false,
         0},
        {"bad checksum",
         {badSum},
         false,
         {"-<ccmd<" + BytesToColonHex(badSum), "-<strame+chk<" + BytesToColonHex(good),
          "---- ERREUR CHECKSUM ---"},
         {},
         true,
         0x77,
         {},
         false,
         1},
        {"status S",
         {sReply},
         true,
         {"-Erreur de synchro (lecteur)", "<< " + BytesToColonHex(UnescapeFrame(sReply))},
         {},
         true,
         0x53,
         {},
         true,
         1},
        {"session check failed",
         {unscrambled},
         true,
         {">*>Erreur de synchro (pc)", "<< " + BytesToColonHex(failedPlain)},
         {},
         true,
         0x90,
         {},
         true,
         1},
        {"good",
         {good},
         false,
         {"<< " + BytesToColonHex(UnescapeFrame(good))},
         {},
         true,
         0x90,
         {UnescapeFrame(good)},
         false,
         1},
        {"good with escapes",
         {escaped},
         false,
         {"<< " + BytesToColonHex(UnescapeFrame(escaped))},
         {},
         true,
         0x90,
         {UnescapeFrame(escaped)},
         false,
         1},
    };
}

TEST(ReceiveData, FailureTable)
{
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        TestModule m;
        m.console.options[Opt::ResynchroAuto] = row.resynchro;
        m.replies.counter = kSession;
        m.replies.status = 0x77;
        m.replies.timeout.start();
        for (const QByteArray& c : row.chunks)
            m.dm->ReceiveData(c);
        EXPECT_EQ(m.console.log, row.log);
        EXPECT_EQ(m.dm->RxBuffer(), row.bufferAfter);
        EXPECT_EQ(m.replies.done, row.replyDone);
        EXPECT_EQ(m.replies.status, row.lastStatus);
        EXPECT_EQ(m.console.queue, row.queued);
        EXPECT_EQ(m.dm->resynchronisation().timer().isActive(), row.resynchStarted);
        EXPECT_EQ(m.replies.counter, quint16(kSession + row.counterAdvance));
        EXPECT_EQ(m.replies.noWaitCopy, row.counterAdvance ? m.replies.counter : quint16(0));
        // The reply time-out stops exactly when a whole frame came.
        EXPECT_EQ(m.replies.timeout.isActive(), row.counterAdvance == 0);
    }
}

TEST(ReceiveData, OptionalLogLines)
{
    TestModule m;
    m.console.options[Opt::LogDev1] = true;
    m.console.options[Opt::LogDev2] = true;
    m.console.options[Opt::LogInOut] = false;
    m.console.options[Opt::ResynchroAuto] = false;
    m.replies.counter = 41;
    const QByteArray f = Reply(2, 0x15, Bytes({0x05}), 0x90);
    m.dm->ReceiveData(f.left(3));
    m.dm->ReceiveData(f.mid(3));
    EXPECT_EQ(m.console.log,
              (QStringList{" |" + BytesToColonHex(f.left(3)) + "|", " |" + BytesToColonHex(f.mid(3)) + "|",
                           "-<" + BytesToColonHex(UnescapeFrame(f)) + " #42"}));
    EXPECT_EQ(m.pause->delays, QList<int>{10});
}

// Each good frame tells its reader's number; a frame with a bad checksum
// tells nothing.
TEST(ReceiveData, GoodFramesTellTheirReaderNumber)
{
    TestModule m;
    m.console.options[Opt::ResynchroAuto] = false;
    QList<int> told;
    QObject::connect(m.dm.get(), &Tdm01::replyReaderNumber, [&](int n) { told.append(n); });
    QByteArray bad = Reply(9, 0x15, Bytes({0x01}), 0x90);
    bad[bad.size() - 1] = static_cast<char>(quint8(bad.back()) ^ 0x01);
    m.dm->ReceiveData(Reply(5, 0x15, {}, 0x90) + bad + Reply(7, 0x15, {}, 0x53));
    EXPECT_EQ(told, (QList<int>{5, 7}));
}

TEST(ReceiveData, ScrambledReplyPassesAndZeroLengthAndSynchroRepliesPassUnchanged)
{
    TestModule m;
    m.replies.counter = kSession;
    const QByteArray plain = Bytes({0x10, 0x20, 0x30});
    const QByteArray wire = ScrambledReply(1, 0x95, plain, 0x90, kSession + 1);
    m.dm->ReceiveData(wire);
    const QByteArray empty = Reply(1, 0x95, {}, 0x90);
    m.dm->ReceiveData(empty);
    // A reply to 0x18 is not unscrambled, whatever it holds.
    const QByteArray synchro = Reply(1, 0x18, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), 0x90);
    m.dm->ReceiveData(synchro);
    ASSERT_EQ(m.console.queue.size(), 3);
    EXPECT_EQ(m.console.queue[0], QueuedScrambled(wire, plain));
    EXPECT_EQ(m.console.queue[1], UnescapeFrame(empty));
    EXPECT_EQ(m.console.queue[2], UnescapeFrame(synchro));
    EXPECT_FALSE(m.dm->resynchronisation().timer().isActive());
}

// A frame is recognised once its last piece arrives, wherever it is cut.
TEST(ReceiveData, FrameSplitAtEveryPosition)
{
    const QByteArray plain = Bytes({0xFA, 0x01, 0xFF, 0xFD, 0x00});
    for (bool scrambled : {false, true}) {
        // Seed bytes of 0xFA put escape pairs into the scrambled part too.
        const QByteArray wire =
            scrambled ? ScrambledReply(3, 0x95, plain, 0x90, kSession + 1, [] { return quint8(0xFA); })
                      : Reply(3, 0x15, plain, 0x90);
        const QByteArray expected = scrambled ? QueuedScrambled(wire, plain) : UnescapeFrame(wire);
        ASSERT_GE(wire.count(char(0xFA)), 3);
        for (qsizetype cut = 1; cut < wire.size(); ++cut) {
            SCOPED_TRACE(QStringLiteral("scrambled %1 cut %2 after %3")
                             .arg(scrambled)
                             .arg(cut)
                             .arg(quint8(wire[cut - 1]), 2, 16)
                             .toStdString());
            TestModule m;
            m.console.options[Opt::ResynchroAuto] = scrambled;
            m.replies.counter = kSession;
            m.dm->ReceiveData(wire.left(cut));
            EXPECT_TRUE(m.console.queue.isEmpty());
            EXPECT_FALSE(m.replies.done);
            m.dm->ReceiveData(wire.mid(cut));
            ASSERT_EQ(m.console.queue.size(), 1);
            EXPECT_EQ(m.console.queue[0], expected);
            EXPECT_TRUE(m.dm->RxBuffer().isEmpty());
            EXPECT_EQ(m.replies.counter, kSession + 1);
            EXPECT_FALSE(m.console.log.join('\n').contains("ERREUR"));
        }
    }
}

TEST(ReceiveData, FrameOneByteAtATime)
{
    TestModule m;
    m.console.options[Opt::ResynchroAuto] = false;
    const QByteArray wire = Reply(1, 0x15, Bytes({0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF}), 0x91);
    for (qsizetype i = 0; i < wire.size(); ++i) {
        EXPECT_TRUE(m.console.queue.isEmpty()) << i;
        m.dm->ReceiveData(wire.mid(i, 1));
    }
    ASSERT_EQ(m.console.queue.size(), 1);
    EXPECT_EQ(m.console.queue[0], UnescapeFrame(wire));
    EXPECT_EQ(m.replies.status, 0x91);
}

// Synchronisation sets S; each whole frame then advances the counter by one,
// good, bad or 'S', and each scrambled reply is checked with the new value.
TEST(ReceiveData, SessionCounterTimeline)
{
    TestModule m;
    const quint16 S = 0xFFFE; // wraps on the way
    m.replies.counter = S;
    const QByteArray p1 = Bytes({0xAA});
    const QByteArray p2 = Bytes({0xBB, 0xCC});

    m.dm->ReceiveData(Reply(1, 0x18, {}, 0x90)); // synchro reply, checked with S+1
    EXPECT_EQ(m.replies.counter, quint16(S + 1));

    const QByteArray w2 = ScrambledReply(1, 0x95, p1, 0x90, quint16(S + 2));
    m.dm->ReceiveData(w2);
    EXPECT_EQ(m.replies.counter, 0);

    QByteArray bad = Reply(1, 0x95, Bytes({1, 2, 3}), 0x90);
    bad[bad.size() - 1] = static_cast<char>(quint8(bad.back()) ^ 0x10);
    m.dm->ReceiveData(bad); // bad checksum still counts
    EXPECT_EQ(m.replies.counter, 1);

    m.dm->ReceiveData(Bytes({0x00, 0x01, 0x02, 0x03, 0x04, 0x05})); // dropped before it is whole: not counted
    EXPECT_EQ(m.replies.counter, 1);

    m.dm->ReceiveData(Reply(1, 0x95, Bytes({0x01}), 0x53)); // 'S' counts
    EXPECT_EQ(m.replies.counter, 2);

    const QByteArray w5 = ScrambledReply(1, 0x95, p2, 0x90, 3);
    m.dm->ReceiveData(w5);
    EXPECT_EQ(m.replies.counter, 3);
    EXPECT_EQ(m.replies.noWaitCopy, 3);

    // Scrambled with a stale session value: refused.
    m.dm->ReceiveData(ScrambledReply(1, 0x95, p2, 0x90, 3));
    EXPECT_EQ(m.replies.counter, 4);

    ASSERT_EQ(m.console.queue.size(), 3);
    EXPECT_EQ(m.console.queue[1], QueuedScrambled(w2, p1));
    EXPECT_EQ(m.console.queue[2], QueuedScrambled(w5, p2));
    EXPECT_EQ(m.console.log.filter(">*>Erreur de synchro (pc)").size(), 1);
}

// Two whole frames in one piece: both are checked and queued, in order.
TEST(ReceiveData, GluedFramesAreBothQueued)
{
    TestModule m;
    m.console.options[Opt::ResynchroAuto] = false;
    const QByteArray a = Reply(1, 0x15, Bytes({0xFA, 0x01}), 0x90);
    const QByteArray b = Reply(1, 0x16, Bytes({0x02}), 0x91);
    const QByteArray c = Reply(1, 0x17, {}, 0x92);
    m.dm->ReceiveData(a + b + c.left(4));
    EXPECT_EQ(m.console.queue, (QList<QByteArray>{UnescapeFrame(a), UnescapeFrame(b)}));
    EXPECT_EQ(m.dm->RxBuffer(), c.left(4));
    m.dm->ReceiveData(c.mid(4));
    EXPECT_EQ(m.console.queue.size(), 3);
    EXPECT_EQ(m.replies.counter, 3);
    EXPECT_FALSE(m.console.log.join('\n').contains("FLUSH"));
}

// A bad frame glued to a good one costs only itself.
TEST(ReceiveData, BadChecksumGluedToAGoodFrame)
{
    TestModule m;
    m.console.options[Opt::ResynchroAuto] = false;
    QByteArray bad = Reply(1, 0x15, Bytes({0x01}), 0x90);
    bad[bad.size() - 1] = 0x00;
    const QByteArray good = Reply(1, 0x16, {}, 0x90);
    m.dm->ReceiveData(bad + good);
    EXPECT_EQ(m.console.queue, QList<QByteArray>{UnescapeFrame(good)});
    EXPECT_EQ(m.console.log.filter("ERREUR CHECKSUM").size(), 1);
}

// Bytes that arrive while a frame waits out its pause end that pause: the
// frame is finished first, then what came after it, in order, with no pause
// of its own.
TEST(ReceiveData, ChunksArrivingDuringThePauseComeAfterTheFrame)
{
    TestModule m;
    m.console.options[Opt::ResynchroAuto] = false;
    const QByteArray a = Reply(1, 0x15, Bytes({0x01}), 0x90);
    const QByteArray b = Reply(1, 0x16, Bytes({0xFE}), 0x91);
    const QByteArray c = Reply(1, 0x17, {}, 0x92);
    int pauses = 0;
    m.pause->onDelay = [&](int) {
        ++pauses;
        if (pauses == 1) {
            // Nested link events during the first frame's pause.
            m.dm->ReceiveData(b.left(5));
            EXPECT_EQ(m.console.queue, QList<QByteArray>{UnescapeFrame(a)}) << "the paused frame first";
            EXPECT_EQ(m.replies.counter, 1);
            m.dm->ReceiveData(b.mid(5) + c.left(2));
            EXPECT_EQ(m.console.queue, (QList<QByteArray>{UnescapeFrame(a), UnescapeFrame(b)}));
            EXPECT_EQ(m.dm->RxBuffer(), c.left(2));
        }
    };
    m.dm->ReceiveData(a);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(m.console.queue, (QList<QByteArray>{UnescapeFrame(a), UnescapeFrame(b)}));
    EXPECT_EQ(m.dm->RxBuffer(), c.left(2));
    m.dm->ReceiveData(c.mid(2));
    EXPECT_EQ(m.console.queue.size(), 3);
    EXPECT_EQ(m.replies.counter, 3);
    EXPECT_EQ(m.replies.status, 0x92);
    EXPECT_FALSE(m.console.log.join('\n').contains("ERREUR"));
    EXPECT_FALSE(m.console.log.join('\n').contains("FLUSH"));
}

// Two sources whose bytes come interleaved (a link and a server connection):
// each frame is whole and reported with its own source, whatever the other
// sends between its pieces; one source's junk and its partial frame going
// stale drop only its own bytes, and a new connection empties only its own.
TEST(ReceiveData, EachSourceKeepsItsOwnFrame)
{
    QObject link;
    QObject server;
    const QByteArray reply = Reply(1, 0x15, Bytes({0x01, 0x02, 0x03}), 0x90);
    const QByteArray event = Reply(2, 0x17, {}, 0x90);
    const struct {
        const char* name;
        QByteArray between; // what the server connection sends between the pieces
        QList<QByteArray> queued;
        bool junkLogged;
    } cases[] = {
        {"a whole frame", event, {UnescapeFrame(event), UnescapeFrame(reply)}, false},
        {"junk", Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}), {UnescapeFrame(reply)}, true},
        {"a partial frame", event.left(4), {UnescapeFrame(reply)}, false},
    };
    for (const auto& c : cases) {
        for (qsizetype cut = 1; cut < reply.size(); ++cut) {
            SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(cut));
            TestModule m;
            m.console.options[Opt::ResynchroAuto] = false;
            m.dm->ReceiveFrom(&link, reply.left(cut));
            m.dm->ReceiveFrom(&server, c.between);
            m.dm->ReceiveFrom(&link, reply.mid(cut));
            EXPECT_EQ(m.console.queue, c.queued);
            EXPECT_EQ(!m.console.log.filter("-erreur reception").isEmpty(), c.junkLogged);
            EXPECT_TRUE(m.console.log.filter("FLUSH").isEmpty());
            for (const ReplyFrame& f : std::as_const(m.replies.frames))
                EXPECT_EQ(f.source, f.reader == 1 ? &link : &server);
            EXPECT_TRUE(m.dm->RxBuffer(&link).isEmpty());
        }
    }

    // A partial frame of one source goes stale; another's stays and ends.
    TestModule m;
    m.console.options[Opt::ResynchroAuto] = false;
    m.replies.timeout.setInterval(200);
    m.dm->ReceiveFrom(&server, event.left(4));
    ASSERT_EQ(platform::PumpWait::wait(TestMs(10000), [&] { return m.dm->RxBuffer(&server).isEmpty(); }),
              platform::PumpWait::Result::Done);
    m.dm->ReceiveFrom(&link, reply.left(3));
    m.dm->ReceiveFrom(&server, event.left(4));
    m.dm->ClearRxBuffer(&server);
    EXPECT_EQ(m.dm->RxBuffer(), reply.left(3));
    m.dm->ReceiveFrom(&link, reply.mid(3));
    EXPECT_EQ(m.console.queue, QList<QByteArray>{UnescapeFrame(reply)});
}

// Many whole frames in one read, as a play list's "0" rows, a test loop or
// a backlog of events bring them: every one is handled, in order, and
// counted, one after the other with no pause between them (only the last
// waits out its pause); a scrambled reply after them is checked with the
// right value.
TEST(ReceiveData, ManyFramesInOneReadAreAllQueuedAndCounted)
{
    for (const int count : {5, 8, 12}) {
        SCOPED_TRACE(count);
        TestModule m;
        m.replies.counter = kSession;
        QByteArray read;
        QList<QByteArray> expected;
        for (int i = 0; i < count; ++i) {
            const QByteArray plain = Bytes({i, 0xFA, 0xFD});
            const QByteArray wire = ScrambledReply(1, 0x95, plain, 0x90, quint16(kSession + 1 + i));
            read += wire;
            expected.append(QueuedScrambled(wire, plain));
        }
        // Each pause lasts as long as on a slow machine.
        m.pause->onDelay = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(3 * ms)); };
        m.dm->ReceiveData(read);
        EXPECT_EQ(m.console.queue, expected);
        EXPECT_EQ(m.replies.counter, quint16(kSession + count));
        EXPECT_EQ(m.pause->delays, QList<int>{10});
        EXPECT_TRUE(m.dm->RxBuffer().isEmpty());
        EXPECT_TRUE(m.console.log.filter("FLUSH").isEmpty());

        const QByteArray plain = Bytes({0x42, 0x43});
        const QByteArray later = ScrambledReply(1, 0x95, plain, 0x90, quint16(kSession + count + 1));
        m.dm->ReceiveData(later);
        EXPECT_EQ(m.console.queue.back(), QueuedScrambled(later, plain));
        EXPECT_TRUE(m.console.log.filter("Erreur de synchro").isEmpty());
        EXPECT_FALSE(m.dm->resynchronisation().timer().isActive());
    }
}

// A long read of whole frames (a backlog of events) is handled without a
// pause between them, but for one every 257 frames, where the event loop has
// its turn; every frame is queued, in order.
TEST(ReceiveData, ALongReadLetsTheEventLoopInEverySoManyFrames)
{
    TestModule m;
    m.console.options[Opt::ResynchroAuto] = false;
    QByteArray read;
    QList<QByteArray> expected;
    for (int i = 0; i < 600; ++i) {
        const QByteArray wire = Reply(1, 0x17, Bytes({i % 256}), 0x90);
        read += wire;
        expected.append(UnescapeFrame(wire));
    }
    QList<int> queuedAtPause;
    m.pause->onDelay = [&](int) { queuedAtPause << int(m.console.queue.size()); };
    m.dm->ReceiveData(read);
    EXPECT_EQ(m.console.queue, expected);
    EXPECT_EQ(queuedAtPause, (QList<int>{256, 513, 599}));
}

// A new link empties the buffer: a frame of the link before it that waits
// out its pause never ends the new link's wait.
TEST(ReceiveData, AClosedLinksBytesNeverReachTheNextLinksWait)
{
    TestModule m;
    m.console.options[Opt::ResynchroAuto] = false;
    const QByteArray old = Reply(1, 0x15, Bytes({0x66}), 0x90);
    const QByteArray fresh = Reply(2, 0x15, Bytes({0x01}), 0x91);
    bool switched = false;
    m.pause->onDelay = [&](int) {
        if (switched)
            return;
        switched = true;
        // The user opens another link while the old one's frame is paused on:
        // its command is sent and waits.
        m.dm->ClearRxBuffer();
        m.replies.done = false;
        m.replies.frames.clear();
        m.replies.timeout.start();
        EXPECT_TRUE(m.dm->RxBuffer().isEmpty());
    };
    m.dm->ReceiveData(old);
    EXPECT_TRUE(m.console.queue.isEmpty());
    EXPECT_TRUE(m.replies.frames.isEmpty());
    EXPECT_FALSE(m.replies.done);
    EXPECT_TRUE(m.replies.timeout.isActive());
    EXPECT_EQ(m.replies.counter, 0);
    m.dm->ReceiveData(fresh);
    EXPECT_EQ(m.console.queue, QList<QByteArray>{UnescapeFrame(fresh)});
    ASSERT_EQ(m.replies.frames.size(), 1);
    EXPECT_EQ(m.replies.frames[0].reader, 2);
    EXPECT_EQ(m.replies.status, 0x91);
}

// Short garbage whose unescaped form starts with a start byte, and partial
// frames too short to hold their length: never read past the buffer, never
// taken for a frame, and a good reply after them still comes through.
TEST(ReceiveData, ShortGarbageIsDroppedSafely)
{
    const QByteArray good = Reply(1, 0x37, {}, 0x90);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"escaped start, pair, pair", Bytes({0xFA, 0x03, 0xFA, 0x00, 0xFA, 0x00})},
        {"escaped start, pair, open escape", Bytes({0xFA, 0x03, 0xFA, 0x00, 0xFA, 0xFA})},
        {"start and escapes only", Bytes({0xFD, 0xFA, 0x00, 0xFA, 0x00, 0xFA})},
        {"start, escapes, then the next start", Bytes({0xFD, 0xFA, 0x00, 0xFA, 0x00, 0xFD})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const qsizetype piece : {qsizetype(1), c.bytes.size()}) {
            TestModule m;
            m.console.options[Opt::ResynchroAuto] = false;
            for (qsizetype i = 0; i < c.bytes.size(); i += piece)
                m.dm->ReceiveData(c.bytes.mid(i, piece));
            EXPECT_TRUE(m.console.queue.isEmpty());
            EXPECT_EQ(m.replies.counter, 0);
            m.dm->ReceiveData(good);
            EXPECT_EQ(m.console.queue, QList<QByteArray>{UnescapeFrame(good)});
            EXPECT_TRUE(m.dm->RxBuffer().isEmpty());
        }
    }
}

// Junk that starts like a frame must not swallow the replies behind it: a
// partial frame goes as soon as the next start byte shows it cannot end.
TEST(ReceiveData, JunkBeforeAReplyIsDroppedAtTheNextStart)
{
    const QByteArray good = Bytes({0xFD, 0x01, 0x37, 0x00, 0x90, 0x3A});
    const QByteArray fds(2000, char(0xFD));
    const struct {
        const char* name;
        QByteArray junk;
        qsizetype piece; // junk delivered in pieces of this size
        bool glued;      // the reply comes in the junk's last piece
    } cases[] = {
        {"2000 FD in one piece", fds, fds.size(), false},
        {"2000 FD in pieces of 7", fds, 7, false},
        {"2000 FD, reply glued", fds, fds.size(), true},
        {"frame cut short", Bytes({0xFD, 0x01, 0x15, 0x05, 0x01, 0x02}), 6, false},
        {"frame cut inside an escape", Bytes({0xFD, 0x01, 0x15, 0x05, 0x01, 0xFA}), 6, false},
        {"frame cut short, reply glued", Bytes({0xFD, 0x01, 0x15, 0x05, 0x01, 0x02}), 6, true},
        {"announcing 253 bytes", Bytes({0xFD, 0x01, 0x15, 0xFA, 0x03, 0x00, 0x11}), 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestModule m;
        m.console.options[Opt::ResynchroAuto] = false;
        QByteArray stream = c.junk;
        if (c.glued)
            stream += good;
        for (qsizetype i = 0; i < c.junk.size(); i += c.piece)
            m.dm->ReceiveData(stream.mid(i, i + c.piece >= c.junk.size() ? -1 : c.piece));
        if (!c.glued)
            m.dm->ReceiveData(good);
        EXPECT_EQ(m.console.queue, QList<QByteArray>{good});
        EXPECT_EQ(m.replies.counter, 1);
        EXPECT_TRUE(m.dm->RxBuffer().isEmpty());
        EXPECT_FALSE(m.console.log.filter("- FLUSH - ").isEmpty());
        EXPECT_TRUE(m.console.log.filter("ERREUR").isEmpty());
        // The next reply too.
        m.dm->ReceiveData(good);
        EXPECT_EQ(m.console.queue.size(), 2);
    }
}

// Junk that does not start with a start byte goes up to the next one: a reply
// read in the same piece is queued.
TEST(ReceiveData, ReplyGluedBehindJunkIsQueued)
{
    TestModule m;
    m.console.options[Opt::ResynchroAuto] = false;
    const QByteArray junk(40000, char(0x11));
    const QByteArray good = Reply(1, 0x15, Bytes({0x01}), 0x90);
    m.dm->ReceiveData(junk + good);
    EXPECT_EQ(m.console.queue, QList<QByteArray>{UnescapeFrame(good)});
    EXPECT_EQ(m.console.log.filter("-erreur"),
              QStringList{"-erreur reception : " + BytesToColonHex(junk.left(64)) + " ...(40000 octets)"});
    EXPECT_TRUE(m.dm->RxBuffer().isEmpty());
}

// A partial frame that is not completed within the reply time-out goes.
TEST(ReceiveData, PartialFrameGoesAfterTheReplyTimeOut)
{
    for (const bool logInOut : {true, false}) {
        TestModule m;
        m.console.options[Opt::ResynchroAuto] = false;
        m.console.options[Opt::LogInOut] = logInOut;
        m.replies.timeout.setInterval(300);
        const QByteArray partial = Bytes({0xFD, 0x01, 0x15, 0x05, 0xFA, 0x00, 0x01});
        QElapsedTimer clock;
        clock.start();
        m.dm->ReceiveData(partial);
        QCoreApplication::processEvents();
        EXPECT_EQ(m.dm->RxBuffer(), partial) << "kept while the time-out runs";
        ASSERT_EQ(platform::PumpWait::wait(30000, [&] { return m.dm->RxBuffer().isEmpty(); }),
                  platform::PumpWait::Result::Done);
        // A timer never ends early.
        EXPECT_GE(clock.elapsed(), 300);
        EXPECT_EQ(m.console.log, logInOut
                                     ? QStringList{"- FLUSH - " + BytesToColonHex(UnescapeFrame(partial))}
                                     : QStringList{});
        const QByteArray good = Reply(1, 0x15, Bytes({0x01}), 0x90);
        m.dm->ReceiveData(good.left(3));
        m.dm->ReceiveData(good.mid(3));
        EXPECT_EQ(m.console.queue, QList<QByteArray>{UnescapeFrame(good)});
    }
}

// Floods of outside bytes: the buffer stays within one longest frame, every
// logged buffer is cut to its first bytes, the work is linear, and a reply
// afterwards is still received.
TEST(ReceiveData, FloodsKeepTheBufferBoundedAndTheWorkLinear)
{
    constexpr qsizetype kFlood = 1 << 20;
    QRandomGenerator rng(4242);
    QByteArray random(kFlood, 0);
    for (char& c : random)
        c = char(rng.bounded(256));
    random[0] = char(0xFD);
    QByteArray pairs;
    while (pairs.size() < kFlood)
        pairs += Bytes({0xFD, 0xFA});
    QByteArray longFrames; // each announces 255 bytes and never ends before the next
    while (longFrames.size() < kFlood)
        longFrames += Bytes({0xFD, 0x01, 0x15, 0xFA, 0x05}) + QByteArray(400, 0x11);
    const struct {
        const char* name;
        QByteArray bytes;
    } floods[] = {
        {"random bytes", random},
        {"FD bytes", QByteArray(kFlood, char(0xFD))},
        {"FD FA pairs", pairs},
        {"overlong frames", longFrames},
        {"not a frame", QByteArray(kFlood, char(0x11))},
    };
    const QByteArray good = Reply(1, 0x15, Bytes({0x01}), 0x90);
    for (const auto& f : floods) {
        for (const qsizetype piece : {qsizetype(1), qsizetype(61), qsizetype(4096), kFlood}) {
            SCOPED_TRACE(std::string(f.name) + ", pieces of " + std::to_string(piece));
            TestModule m;
            m.console.options[Opt::ResynchroAuto] = false;
            m.console.options[Opt::LogDev2] = piece == kFlood;
            m.replies.timeout.setInterval(20);
            // Byte by byte, the first 64 KiB: the same work per byte, in
            // fewer calls.
            const QByteArray bytes = piece == 1 ? f.bytes.first(kFlood / 16) : f.bytes;
            const quint64 examinedBefore = m.dm->rxBytesExamined();
            for (qsizetype i = 0; i < bytes.size(); i += piece) {
                m.dm->ReceiveData(bytes.mid(i, piece));
                ASSERT_LE(m.dm->RxBuffer().size(), Tdm01::kMaxRxBuffer) << "after " << i + piece;
            }
            // Linear work: each byte is looked at a bounded number of times,
            // whatever the pieces (quadratic work looks at each many times).
            const quint64 examined = m.dm->rxBytesExamined() - examinedBefore;
            EXPECT_GE(examined, quint64(bytes.size()) / 4);
            EXPECT_LE(examined, 2 * quint64(bytes.size()));
            qsizetype longest = 0;
            for (const QString& line : std::as_const(m.console.log))
                longest = std::max(longest, line.size());
            EXPECT_LE(longest, 64 * 3 + 40);
            // What is left of the flood goes within the reply time-out.
            ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return m.dm->RxBuffer().isEmpty(); }),
                      platform::PumpWait::Result::Done);
            m.console.queue.clear();
            m.dm->ReceiveData(good);
            EXPECT_EQ(m.console.queue, QList<QByteArray>{UnescapeFrame(good)});
        }
    }
}

// A logged buffer shows its first 64 bytes and its size.
TEST(ReceiveData, LongBuffersAreLoggedCut)
{
    TestModule m;
    const QByteArray junk(100, char(0x11));
    m.dm->ReceiveData(junk);
    EXPECT_EQ(m.console.log,
              QStringList{"-erreur reception : " + BytesToColonHex(junk.left(64)) + " ...(100 octets)"});
    m.console.log.clear();
    const QByteArray longer = Bytes({0xFD, 0x01, 0x15, 0x00}) + QByteArray(96, char(0x22));
    m.dm->ReceiveData(longer);
    EXPECT_EQ(m.console.log,
              QStringList{"- FLUSH - " + BytesToColonHex(longer.left(64)) + " ...(100 octets)"});
}

// 10,000 replies through random cuts, with garbage, bad checksums, 'S'
// replies and glued frames in between: every good reply is queued once, in
// order, and the session counter matches.
TEST(ReceiveData, Soak)
{
    TestModule m;
    m.console.options[Opt::LogInOut] = false;
    QRandomGenerator rng(20261212);
    const RandomByte rnd = seededRandom(99);
    quint16 session = 0x0100;
    m.replies.counter = session;

    QList<QByteArray> stream;   // segments, each delivered in random pieces
    QList<bool> mustStandAlone; // garbage must not share the buffer with a frame
    QList<QByteArray> expected;
    int good = 0;
    while (good < 10000) {
        const int kind = int(rng.bounded(20));
        if (kind == 0) {
            // Garbage: does not start with FD, does not end inside an escape.
            QByteArray g;
            const int len = 6 + int(rng.bounded(20));
            g.append(char(rng.bounded(0xF0)));
            for (int i = 1; i < len; ++i)
                g.append(char(rng.bounded(0xFD))); // no start byte: it goes whole
            if (quint8(g[0]) == 0xFD)
                g[0] = 0x01;
            if (quint8(g.back()) == 0xFA)
                g.back() = 0x00;
            stream.append(g);
            mustStandAlone.append(true);
            continue;
        }
        ++session;
        const quint8 ins = quint8(0x80 + rng.bounded(0x60));
        QByteArray plain;
        const int n = int(rng.bounded(24));
        for (int i = 0; i < n; ++i)
            plain.append(char(rng.bounded(256)));
        if (kind == 1) {
            QByteArray bad = Reply(1, ins, SecureReplyData(plain, session, rnd), 0x90);
            bad[bad.size() - 1] = static_cast<char>(quint8(bad.back()) == 0x00 ? 0x01 : 0x00);
            stream.append(bad);
        } else if (kind == 2) {
            stream.append(Reply(1, ins, Bytes({0x01}), 0x53));
        } else {
            const QByteArray wire = Reply(1, ins, SecureReplyData(plain, session, rnd), 0x90);
            stream.append(wire);
            expected.append(QueuedScrambled(wire, plain));
            ++good;
        }
        mustStandAlone.append(false);
    }

    // Deliver: frames are cut at random and glued to their neighbours.
    // Garbage comes as one piece between whole frames (it empties the buffer,
    // so anything sharing the buffer with it is lost by design).
    QByteArray pending;
    auto flush = [&] {
        while (!pending.isEmpty()) {
            const qsizetype take = 1 + rng.bounded(qMin<qsizetype>(pending.size(), 40));
            m.dm->ReceiveData(pending.left(take));
            pending.remove(0, take);
        }
    };
    for (qsizetype i = 0; i < stream.size(); ++i) {
        if (mustStandAlone[i]) {
            flush();
            // The routine waits for a frame's end before it can drop the garbage.
            ASSERT_TRUE(m.dm->RxBuffer().isEmpty()) << "segment " << i;
            m.dm->ReceiveData(stream[i]);
            ASSERT_TRUE(m.dm->RxBuffer().isEmpty()) << "segment " << i;
        } else {
            pending.append(stream[i]);
        }
    }
    flush();

    ASSERT_EQ(m.console.queue.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        ASSERT_EQ(m.console.queue[i], expected[i]) << "reply " << i;
    EXPECT_EQ(m.replies.counter, session);
    EXPECT_TRUE(m.dm->RxBuffer().isEmpty());
}

} // namespace

namespace
{

// A reader that floods faster than its frames' pauses: every frame's pause
// lets the next read in, as the socket does in the real pause. Each read ends
// the pause it comes in: every whole frame is handled, in order, and counted,
// the buffer stays within one longest frame, and a good reply afterwards is
// queued at once.
TEST(ReceiveData, FloodDuringFramePausesIsHandledWholeAndAReplyFollows)
{
    constexpr qsizetype kRead = 64 * 1024;
    QByteArray frames;
    int sent = 0;
    while (frames.size() < 512 * 1024)
        frames += Reply(1, 0x15, Bytes({sent++ & 0x7F}), 0x90); // 7 bytes
    const struct {
        const char* name;
        QByteArray stream;
    } floods[] = {
        {"256 KiB of zeros, then frames", QByteArray(256 * 1024, '\0') + frames},
        {"frames", frames},
    };
    for (const auto& f : floods) {
        SCOPED_TRACE(f.name);
        TestModule m;
        m.console.options[Opt::ResynchroAuto] = false;
        m.console.options[Opt::LogInOut] = false;
        qsizetype at = 0;
        auto nextRead = [&] {
            QByteArray piece = f.stream.mid(at, kRead);
            at += piece.size();
            return piece;
        };
        int reads = 0;
        m.pause->onDelay = [&](int) {
            if (at < f.stream.size()) {
                ++reads;
                m.dm->ReceiveData(nextRead());
                EXPECT_LE(m.dm->RxBuffer().size(), Tdm01::kMaxRxBuffer);
            }
        };
        while (at < f.stream.size()) {
            ++reads;
            m.dm->ReceiveData(nextRead());
            ASSERT_LE(m.dm->RxBuffer().size(), Tdm01::kMaxRxBuffer);
        }
        ASSERT_EQ(m.console.queue.size(), sent);
        for (int i = 0; i < sent; ++i)
            ASSERT_EQ(m.console.queue[i], PlainReply(1, 0x15, Bytes({i & 0x7F}), 0x90)) << i;
        EXPECT_EQ(m.replies.counter, quint16(sent));
        // A frame pauses only when no other frame's pause runs.
        EXPECT_LE(m.pause->delays.size(), reads);
        EXPECT_TRUE(m.console.log.filter("FLUSH").isEmpty());

        m.pause->onDelay = nullptr;
        m.console.queue.clear();
        const QByteArray good = Reply(1, 0x16, Bytes({0x42}), 0x90);
        m.dm->ReceiveData(good);
        EXPECT_EQ(m.console.queue, QList<QByteArray>{UnescapeFrame(good)});
    }
}

} // namespace
