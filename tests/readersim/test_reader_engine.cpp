// The reader engine alone: frames in, frames out, no sockets.
#include "console_side.h"

#include "readersim/command_stream.h"
#include "readersim/reader_engine.h"

#include "link/frame_codec.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using readersim::CommandStream;
using readersim::FrameLogEntry;
using readersim::ReaderConfig;
using readersim::ReaderEngine;
using readersim::testing::ConsoleSide;
using readersim::testing::CountingRandom;

namespace
{

QByteArray bytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Tests build their engine through make, which may be called again mid-test; console and stream
// are not rebuilt, so the console's counter and any bytes left in its receive buffer carry over to
// the new engine.
class EngineTest : public ::testing::Test
{
protected:
    void make(ReaderConfig config)
    {
        // Reboots last 300 ms whatever the caller set; the reboot and boot-loader tests step the
        // clock by exactly that.
        config.rebootMs = 300;
        // The console scrambles exactly when the engine does, so clear tests send plain commands.
        console.scrambling = config.scrambling;
        engine = std::make_unique<ReaderEngine>(config, &clock, CountingRandom());
    }

    // Wire command in, the console's view of what comes back.
    std::optional<ConsoleSide::Reply> ask(const QByteArray& wire)
    {
        // Cleared first so a test can check it is empty when the engine sent nothing. Unlike the
        // card fixture there is no idle flush: a frame whose P3 promises more than it carries
        // stays in the stream.
        lastWire.clear();
        for (const QByteArray& frame : stream.feed(wire))
            lastWire += engine->handleFrame(frame);
        return console.receive(lastWire);
    }

    std::optional<ConsoleSide::Reply> ask(quint8 reader, quint8 ins, quint8 p1, quint8 p2,
                                          const QByteArray& data = {})
    {
        return ask(console.command(reader, ins, p1, p2, data));
    }

    // The 0xE0 exchange opens the session; a failed ASSERT here returns only from this helper, and
    // the calling test goes on.
    void synchronise(quint8 reader = 1)
    {
        const auto r = ask(reader, 0xE0, 0, 0);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 0x90);
        ASSERT_TRUE(r->unscrambled);
    }

    platform::ManualClock clock{1000};
    ConsoleSide console;
    CommandStream stream;
    std::unique_ptr<ReaderEngine> engine;
    QByteArray lastWire;
};

ReaderConfig clearConfig()
{
    ReaderConfig c;
    c.scrambling = false;
    return c;
}

// Sent to reader 0, a listing is answered only by the kind it matches: 0x54 by a plain reader,
// 0x55 by an fmi one; the reply names number 3 with length 0 and status 0x90.
TEST_F(EngineTest, ListingIsAnsweredByTheMatchingKindOfReader)
{
    struct Case {
        bool fmi;
        quint8 ins;
        bool answered;
    };
    const Case cases[] = {{false, 0x54, true}, {false, 0x55, false}, {true, 0x55, true}, {true, 0x54, false}};
    for (const Case& c : cases) {
        ReaderConfig config;
        config.number = 3;
        config.fmi = c.fmi;
        make(config);
        const auto r = ask(0, c.ins, 0, 0);
        SCOPED_TRACE(testing::Message() << "fmi " << c.fmi << " ins " << int(c.ins));
        if (!c.answered) {
            // An unanswered listing leaves no bytes at all, not a refusal status.
            EXPECT_TRUE(lastWire.isEmpty());
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->checksumOk);
        EXPECT_EQ(r->frame, BuildFrame(bytes("03") + QByteArray(1, char(c.ins)) + bytes("0090")));
    }
}

TEST_F(EngineTest, FramesForAnotherReaderAreIgnored)
{
    ReaderConfig config;
    config.number = 3;
    make(config);
    // A frame for reader 4 yields neither reply nor bytes, while the same engine answers reader 3.
    EXPECT_FALSE(ask(4, 0x15, 0, 0));
    EXPECT_TRUE(lastWire.isEmpty());
    EXPECT_TRUE(ask(3, 0x54, 0, 0));
}

TEST_F(EngineTest, StatusesOfRefusedCommands)
{
    struct Case {
        const char* what;
        quint8 ins, p1, p2;
        QByteArray data;
        quint8 status;
    };
    // A 250-byte echo is accepted while a 246-byte centre list is refused, so the list has a bound
    // of its own; the door strike is refused with P1 2 and accepted with P1 0.
    const Case cases[] = {
        {"unknown instruction", 0x99, 0, 0, {}, 0x52},
        {"page past 8", 0x15, 9, 0, {}, 0x61},
        {"write of an unknown page", 0xA9, 0x09, 0, bytes("0102"), 0x61},
        {"configuration too short", 0xA9, 0x00, 0, bytes("0102"), 0x62},
        {"odd centre list", 0xA9, 0x04, 0, bytes("010203"), 0x62},
        {"centre list too long to be read back", 0xA9, 0x04, 0, QByteArray(246, '\1'), 0x62},
        {"echo", 0xAC, 0, 0, QByteArray(250, '\1'), 0x90},
        {"strike neither accepted nor refused", 0x34, 2, 3, {}, 0x61},
        {"renumbering to 0", 0xD7, 0, 0, {}, 0x61},
        {"firmware outside the boot loader", 0xD0, 0, 0, bytes("AA"), 0x52},
        {"no card on the reader", 0x64, 0, 0, {}, 0x71},
        {"beeps", 0x37, 0, 2, {}, 0x90},
        {"door strike", 0x34, 0, 2, {}, 0x90},
    };
    make(clearConfig());
    // All in clear, so no session is needed and each status comes from the command itself; each
    // reply echoes the instruction.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = ask(1, c.ins, c.p1, c.p2, c.data);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->checksumOk);
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->ins, c.ins);
    }
}

TEST_F(EngineTest, PagesHaveTheirLayouts)
{
    make(clearConfig());
    // -1 leaves a page's length unchecked; pages 0 and 4 are compared only by content.
    const int sizes[] = {-1, 4, 4, 3, -1, 6, 19, 12, 2};
    for (int p = 0; p <= 8; ++p) {
        const auto r = ask(1, 0x15, static_cast<quint8>(p), 0);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 0x90);
        if (sizes[p] >= 0) {
            EXPECT_EQ(r->data.size(), sizes[p]) << "page " << p;
        }
        EXPECT_EQ(r->data, engine->page(p));
    }
    EXPECT_EQ(engine->page(0), QByteArray("Reader V 5.70"));
    // Page 5: the MAC, whose last byte is the complement of the sum of the others.
    const QByteArray mac = engine->page(5);
    // Worked example: if the first five bytes sum to 0x2A modulo 256, the sixth is 0xD5.
    quint8 sum = 0;
    for (int i = 0; i < 5; ++i)
        sum = static_cast<quint8>(sum + static_cast<quint8>(mac[i]));
    EXPECT_EQ(static_cast<quint8>(mac[5]), static_cast<quint8>(~sum));
    // Page 6 holds the MAC from its second byte on, as the IP configuration written in
    // PageWritesLandInTheirPages lays it out.
    EXPECT_EQ(engine->page(6).mid(1, 6), mac);
}

TEST_F(EngineTest, ForwardedPageReadsReachTheLinkedAntenna)
{
    make(clearConfig());
    auto r = ask(1, 0xA6, 0, 0, bytes("15000000"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x52); // no antenna

    ReaderConfig c = clearConfig();
    c.versionText = "Reader A 5.90";
    c.antennaVersionText = "mini A 5.63";
    make(c);
    // The cases are built after the second make, so page(8) is read from the engine that answers
    // them; page reads of 0 and 8 come back, while page 1, a 0x37 command and a two-byte inner
    // command get 0x61 with no data.
    struct Case {
        const char* inner;
        quint8 status;
        QByteArray data;
    } cases[] = {
        {"15000000", 0x90, "mini A 5.63"},
        {"15080000", 0x90, engine->page(8)},
        {"15010000", 0x61, {}},
        {"37000100", 0x61, {}},
        {"1500", 0x61, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.inner);
        r = ask(1, 0xA6, 0, 0, bytes(k.inner));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, k.status);
        EXPECT_EQ(r->data, k.data);
    }
}

TEST_F(EngineTest, PageWritesLandInTheirPages)
{
    struct Case {
        quint8 p1;
        QByteArray data;
        int page;
        QByteArray stored;
    };
    // 1 + 6 + 4 + 4 + 4 + 1 = 20 bytes, of which page 6 keeps the first 19, the length
    // PagesHaveTheirLayouts expects.
    const QByteArray ipConfig = bytes("00"
                                      "00204A112233"
                                      "C0A80009"
                                      "FFFFFF00"
                                      "00000000"
                                      "00");
    // P1 is not the page number: P1 0 stores four of six bytes in page 1, P1 3 lands in page 6,
    // and an empty centre list leaves page 4 empty.
    const Case cases[] = {
        {0x00, bytes("108008110000"), 1, bytes("10800811")},
        {0x01, bytes("00050003"), 2, bytes("00050003")},
        {0x02, QByteArray("RGB"), 3, QByteArray("RGB")},
        {0x04, bytes("01020304"), 4, bytes("01020304")},
        {0x04, {}, 4, {}},
        {0x03, ipConfig, 6, ipConfig.left(19)},
        {0x08, bytes("7873"), 8, bytes("7873")},
    };
    make(clearConfig());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "P1 " << int(c.p1));
        const auto r = ask(1, 0xA9, c.p1, 0, c.data);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 0x90);
        EXPECT_EQ(engine->page(c.page), c.stored);
        // Each write is read back by page number, so stored and read layouts agree.
        const auto read = ask(1, 0x15, static_cast<quint8>(c.page), 0);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->data, c.stored);
    }
}

TEST_F(EngineTest, IpConfigurationWithP3Of32IsTakenWhenTheLinkGoesQuiet)
{
    make(clearConfig());
    // A9 03 00 20 and 20 data bytes: P3 announces more than comes.
    const QByteArray data = bytes("01"
                                  "00204A112233"
                                  "0A000002"
                                  "FFFFFF00"
                                  "0A000001"
                                  "00");
    // P3 0x20 announces 32 bytes but 20 follow, so feed holds the frame and only flushIdle
    // releases it, as one frame the engine accepts.
    QByteArray body = bytes("01A9030020") + data;
    const QByteArray wire = BuildFrame(body);
    EXPECT_TRUE(stream.feed(wire).isEmpty());
    const QList<QByteArray> frames = stream.flushIdle();
    ASSERT_EQ(frames.size(), 1);
    const auto r = console.receive(engine->handleFrame(frames[0]));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    EXPECT_EQ(engine->page(6), data.left(19));
}

TEST_F(EngineTest, SessionFollowsTheConsolesCounter)
{
    make(ReaderConfig());
    synchronise();
    EXPECT_TRUE(engine->hasSession());
    EXPECT_EQ(engine->sessionCounter(), console.counter);

    // A secured write (odd length: the filler byte is not kept), then reads.
    auto r = ask(1, 0xA9, 0x02, 0, QByteArray("RGB"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    EXPECT_EQ(engine->page(3), QByteArray("RGB"));
    EXPECT_EQ(engine->log().constLast().kind, FrameLogEntry::Kind::Out);
    bool sawDecoded = false;
    // The In entry holds the decoded command: instruction A9, P1 02, P2 00 and P3 04, the padded
    // length, then RGB.
    for (const FrameLogEntry& e : engine->log())
        sawDecoded |= e.kind == FrameLogEntry::Kind::In && e.frame.mid(2, 4) == bytes("A9020004") &&
                      e.frame.mid(6, 3) == QByteArray("RGB");
    EXPECT_TRUE(sawDecoded);

    for (int i = 0; i < 5; ++i) {
        r = ask(1, 0x15, 3, 0);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->unscrambled);
        EXPECT_EQ(r->data, QByteArray("RGB"));
        // The scrambled data carries seed and check pattern.
        EXPECT_EQ(static_cast<quint8>(r->frame[3]), 10 + 3);
    }

    // Events count as frames on both sides; 0x18 travels in clear.
    auto event = console.receive(engine->unsolicitedFrame(0x18, bytes("0200")));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->data, bytes("0200"));
    event = console.receive(engine->unsolicitedFrame(0x1B, QByteArray("1234")));
    ASSERT_TRUE(event);
    EXPECT_TRUE(event->unscrambled);
    EXPECT_EQ(event->data, QByteArray("1234"));
    r = ask(1, 0xA9, 0x08, 0, bytes("6455"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    EXPECT_EQ(engine->page(8), bytes("6455"));

    // Scrambled, a reply holds 10 bytes more: the longest echo that still fits.
    r = ask(1, 0xAC, 0, 0, QByteArray(244, '\3'));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->unscrambled);
    EXPECT_EQ(r->data, QByteArray(244, '\3'));
    r = ask(1, 0xAC, 0, 0, QByteArray(246, '\3'));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x62);
}

TEST_F(EngineTest, SecuredCommandsNeedTheSession)
{
    make(ReaderConfig());
    // Without a session the secured write is refused with 0x53 and page 8 keeps its starting 7873.
    auto r = ask(1, 0xA9, 0x08, 0, bytes("6455"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x53);
    EXPECT_EQ(engine->page(8), bytes("7873"));

    synchronise();
    // One extra count puts the console ahead, so its scrambling no longer matches the engine's
    // counter and the write gets the same 0x53.
    console.counter += 1; // the console lost step
    r = ask(1, 0xA9, 0x08, 0, bytes("6455"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x53);
    EXPECT_EQ(engine->page(8), bytes("7873"));

    // Secured instructions with P3 = 0 travel in clear and need no session.
    make(ReaderConfig());
    r = ask(0, 0xD7, 0, 12);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    EXPECT_EQ(engine->number(), 12);
    EXPECT_EQ(r->reader, 1); // answered before the change
    // From then on reader 12 answers a listing and reader 1 does not.
    EXPECT_TRUE(ask(12, 0x54, 0, 0));
    EXPECT_FALSE(ask(1, 0x54, 0, 0));
}

TEST_F(EngineTest, ClearModeNeitherUnscramblesNorScrambles)
{
    make(clearConfig());
    // In clear, 0xE0 gets 0x90 with no data, and the write after it needs no session.
    auto r = ask(1, 0xE0, 0, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    EXPECT_EQ(r->data.size(), 0);
    r = ask(1, 0xA9, 0x08, 0, bytes("0102"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    EXPECT_EQ(engine->page(8), bytes("0102"));
    r = ask(1, 0x15, 8, 0);
    ASSERT_TRUE(r);
    // The whole reply in clear: reader 01, instruction 15, length 02, data 0102 and status 90,
    // checksummed as BuildFrame does.
    EXPECT_EQ(r->frame, UnescapeFrame(BuildFrame(bytes("011502010290"))));
}

// Through the UDP tunnel a clear frame comes unescaped and a scrambled one
// escaped; an echo of data holding 0xFA..0xFD is echoed whole either way,
// also when the clear frame read as escaped would have a good checksum too.
TEST_F(EngineTest, TunnelFramesAreReadClearOrEscapedAsTheyCame)
{
    make(clearConfig());
    // Start byte, body and checksum with no escaping, the form a clear frame has in the tunnel.
    const auto clearFrame = [](const QByteArray& body) {
        return QByteArray(1, char(kFrameStart)) + body + char(FrameChecksum(body));
    };
    // Echo data 27 FA xx ...: the xx whose frame, unescaped, also sums right.
    QByteArray ambiguous;
    // Tries each value below 0xFA as the third data byte until the clear frame, read as escaped,
    // also has a good checksum; the ASSERT after the loop makes sure one was found, so the first
    // case really is ambiguous.
    for (int x = 0; x < 0xFA && ambiguous.isEmpty(); ++x) {
        const QByteArray data = bytes("27fa00e027eb732a");
        QByteArray body = bytes("01ac000008") + data;
        body[7] = char(x);
        const QByteArray frame = clearFrame(body);
        const QByteArray plain = UnescapeFrame(frame);
        if (FrameChecksum(plain.mid(1, plain.size() - 2)) == quint8(plain.back()))
            ambiguous = body.mid(5);
    }
    ASSERT_FALSE(ambiguous.isEmpty());
    const struct {
        const char* name;
        QByteArray data;
        bool escaped;
    } cases[] = {
        {"clear, ambiguous", ambiguous, false},
        {"clear, 0xFD inside", bytes("01fd02fafb"), false},
        {"escaped", bytes("01fd02fafb"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray body = bytes("01ac0000") + char(c.data.size()) + c.data;
        const QByteArray wire = c.escaped ? BuildFrame(body) : clearFrame(body);
        // handleDatagramFrame takes the wire as it came, and each case must be echoed whole with
        // 0x90.
        const auto r = console.receive(engine->handleDatagramFrame(wire));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 0x90);
        EXPECT_EQ(r->data, c.data);
    }
}

TEST_F(EngineTest, InjectedStatusAnswersOnceWithoutActing)
{
    make(clearConfig());
    // The next 0xA9 gets 0x75 and is not carried out, page 8 keeping 7873; the one after it is
    // handled as usual.
    engine->injectStatus(0xA9, 0x75);
    auto r = ask(1, 0xA9, 0x08, 0, bytes("0102"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x75);
    EXPECT_EQ(engine->page(8), bytes("7873"));
    r = ask(1, 0xA9, 0x08, 0, bytes("0102"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    EXPECT_EQ(engine->page(8), bytes("0102"));
}

// An event in place of a command's reply: the command is not carried out,
// the next one of the same instruction is answered again.
TEST_F(EngineTest, EventInsteadOfTheReplyComesOnce)
{
    make(clearConfig());
    // The reply carries instruction 0x17 with 0x90 in place of the 0xA9 reply, and page 8 is left
    // as it was.
    engine->answerWithEvent(0xA9, 0x17);
    auto r = ask(1, 0xA9, 0x08, 0, bytes("0102"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ins, 0x17);
    EXPECT_EQ(r->status, 0x90);
    EXPECT_EQ(engine->page(8), bytes("7873"));
    r = ask(1, 0xA9, 0x08, 0, bytes("0102"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ins, 0xA9);
    EXPECT_EQ(engine->page(8), bytes("0102"));
}

TEST_F(EngineTest, SilencedRepliesKeepTheSessionInStep)
{
    make(ReaderConfig());
    synchronise();
    // The next two commands get no reply, so the console counts no frame for them; the third reply
    // still unscrambles with its counter.
    engine->silenceNext(2);
    EXPECT_FALSE(ask(1, 0x15, 1, 0));
    EXPECT_FALSE(ask(1, 0x37, 0, 1));
    EXPECT_TRUE(lastWire.isEmpty());
    const auto r = ask(1, 0x15, 2, 0);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->unscrambled);
    EXPECT_EQ(r->data, engine->page(2));
}

TEST_F(EngineTest, CorruptedRepliesAreWhatTheConsoleRejects)
{
    struct Case {
        ReaderEngine::Corruption kind;
        bool whole; // the console takes it as one frame (and counts it)
        bool checksumOk;
    };
    const Case cases[] = {
        {ReaderEngine::Corruption::BadChecksum, true, false},
        {ReaderEngine::Corruption::CutShort, false, false},
        {ReaderEngine::Corruption::GarbageBefore, true, true}, // the garbage goes, the frame is taken
        {ReaderEngine::Corruption::Glued, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        make(ReaderConfig());
        synchronise();
        engine->corruptNext(c.kind);
        const auto r = ask(1, 0x15, 2, 0);
        // CutShort yields no whole frame, and its bytes wait in console.rx, neither dropped nor
        // flushed.
        EXPECT_EQ(r.has_value(), c.whole);
        if (r) {
            EXPECT_EQ(r->checksumOk, c.checksumOk);
        }
        switch (c.kind) {
        case ReaderEngine::Corruption::CutShort:
            EXPECT_EQ(console.flushes + console.dropped, 0);
            break;
        case ReaderEngine::Corruption::GarbageBefore:
            // The bytes before the start byte are dropped once, then the frame behind them is
            // taken with a good checksum.
            EXPECT_EQ(console.dropped, 1);
            break;
        case ReaderEngine::Corruption::Glued: {
            // The copy is taken too, counted, and fails its session check.
            const auto copy = console.receive();
            ASSERT_TRUE(copy);
            EXPECT_TRUE(copy->checksumOk);
            EXPECT_FALSE(copy->unscrambled);
            EXPECT_EQ(console.flushes, 0);
            break;
        }
        default:
            break;
        }
        // The console starts afresh; the session stays in step.
        console.rx.clear();
        const auto next = ask(1, 0x15, 2, 0);
        ASSERT_TRUE(next);
        EXPECT_TRUE(next->checksumOk);
        EXPECT_TRUE(next->unscrambled);
        EXPECT_EQ(next->data, engine->page(2));
    }
}

TEST_F(EngineTest, RebootIsSilentForItsTimeAndLosesTheSession)
{
    make(ReaderConfig());
    synchronise();
    // 0x01 is answered first, then the engine stays down for the 300 ms make sets.
    auto r = ask(1, 0x01, 0, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    EXPECT_FALSE(engine->isUp());
    EXPECT_EQ(engine->rebootEndsAtMs(), clock.nowMs() + 300);
    // At 299 ms a listing gets no bytes; one more millisecond brings the engine up.
    clock.advance(299);
    EXPECT_FALSE(ask(0, 0x54, 0, 0));
    EXPECT_TRUE(lastWire.isEmpty());
    clock.advance(1);
    EXPECT_TRUE(engine->isUp());
    r = ask(0, 0x54, 0, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    // The reboot dropped the session, so a secured write is refused with 0x53 until synchronising
    // again.
    EXPECT_FALSE(engine->hasSession());
    r = ask(1, 0xA9, 0x08, 0, bytes("0102"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x53);
}

TEST_F(EngineTest, DownAndUp)
{
    make(clearConfig());
    // While down the engine answers nothing and sends no event either.
    engine->takeDown();
    EXPECT_FALSE(ask(0, 0x54, 0, 0));
    EXPECT_TRUE(engine->unsolicitedFrame(0x17, {}).isEmpty());
    engine->bringUp();
    EXPECT_TRUE(ask(0, 0x54, 0, 0));
}

TEST_F(EngineTest, FirmwareUpdateThroughTheBootLoader)
{
    ReaderConfig config;
    config.number = 2;
    config.usb = true;
    config.newVersionText = "Reader V 6.00";
    make(config);
    synchronise(2);
    // 0x35 moves the reader into its boot loader.
    auto r = ask(2, 0x35, 0, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    EXPECT_EQ(r->reader, 2); // the reply leaves before the switch
    EXPECT_TRUE(engine->inBootLoader());

    // A USB reader's boot loader answers as 129.
    r = ask(0, 0x54, 0, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->reader, 129);
    r = ask(129, 0x15, 0, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x53); // no session yet: its data cannot be sent
    synchronise(129);
    r = ask(129, 0x15, 0, 0);
    ASSERT_TRUE(r);
    // The boot loader answers page 0 with its own text, refuses page 1 with 0x61 and a beep with
    // 0x52.
    EXPECT_EQ(r->data, QByteArray("boot 1.02"));
    r = ask(129, 0x15, 1, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x61);
    r = ask(129, 0x37, 0, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x52);

    // Three 0xD0 records, one of 200 bytes and one holding 0xFA to 0xFF, then a 0xD1 record.
    const QList<ReaderEngine::FirmwareRecord> records = {
        {0xD0, bytes("0011223344556677")},
        {0xD0, QByteArray(200, '\x5A')},
        {0xD0, bytes("FAFBFCFDFEFF")},
        {0xD1, bytes("0102")},
    };
    for (const auto& rec : records) {
        r = ask(129, rec.instruction, 0, 0, rec.data);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 0x90);
    }
    // Every record is kept in order with its instruction, and after the 0xD1 record the firmware
    // counts as activated.
    EXPECT_EQ(engine->firmware(), records);
    EXPECT_TRUE(engine->firmwareActivated());

    r = ask(129, 0x01, 0, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    // After 300 ms the activated firmware runs: number 2 again, outside the boot loader, with the
    // new version text.
    clock.advance(300);
    r = ask(0, 0x54, 0, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->reader, 2);
    EXPECT_FALSE(engine->inBootLoader());
    EXPECT_EQ(engine->versionText(), QByteArray("Reader V 6.00"));
    EXPECT_EQ(engine->firmware(), records); // still there to be read back
}

TEST_F(EngineTest, BootLoaderWithoutActivationStaysAfterReboot)
{
    ReaderConfig config = clearConfig();
    config.startInBootLoader = true;
    make(config);
    // In clear no filler byte is added, so the three-byte record is stored as sent.
    auto r = ask(1, 0xD0, 0, 0, bytes("AABBCC"));
    ASSERT_TRUE(r);
    EXPECT_EQ(engine->firmware().value(0).data, bytes("AABBCC")); // clear: odd lengths kept
    r = ask(1, 0x01, 0, 0);
    clock.advance(300);
    // Without a 0xD1 record the reboot lands in the boot loader again.
    EXPECT_TRUE(engine->inBootLoader());
    EXPECT_EQ(engine->answerNumber(), 1); // not a USB reader
}

TEST_F(EngineTest, LogHoldsTimedDecodedFrames)
{
    make(clearConfig());
    // Set to 5000 so the first entry's time is a known number.
    clock.set(5000);
    (void)ask(1, 0x37, 0, 2);
    ASSERT_GE(engine->log().size(), 3);
    const auto& in = engine->log()[0];
    EXPECT_EQ(in.kind, FrameLogEntry::Kind::In);
    EXPECT_EQ(in.timeMs, 5000);
    EXPECT_EQ(in.frame, UnescapeFrame(console.command(1, 0x37, 0, 2)));
    // A line is the time, in and the frame in colon hex, separated by spaces.
    EXPECT_EQ(in.toLine(), QStringLiteral("5000 in ") + BytesToColonHex(in.frame));
    bool beep = false;
    // P2 2 of the 0x37 command shows up as the note beep x2.
    for (const auto& e : engine->log())
        beep |= e.kind == FrameLogEntry::Kind::Note && e.text == QStringLiteral("beep x2");
    EXPECT_TRUE(beep);
}

TEST(CommandStream, FramesInAnyPieces)
{
    // A frame whose escaped form holds pairs, cut in every possible place.
    const QByteArray wire = BuildFrame(bytes("01A9040004FAFD0102"));
    ASSERT_TRUE(wire.contains(char(0xFA)));
    const QByteArray expected = UnescapeFrame(wire);
    // Every cut from the first byte to the last: the first piece never yields a frame and the
    // second yields the one unescaped frame, even when the cut splits an escape pair.
    for (int cut = 1; cut < wire.size(); ++cut) {
        CommandStream s;
        EXPECT_TRUE(s.feed(wire.left(cut)).isEmpty()) << cut;
        const auto frames = s.feed(wire.mid(cut));
        ASSERT_EQ(frames.size(), 1) << cut;
        EXPECT_EQ(frames[0], expected);
    }
    CommandStream s;
    QList<QByteArray> got;
    // Two frames fed one byte at a time come out as two frames, so nothing of the first leaks into
    // the second.
    for (char c : wire + wire)
        got += s.feed(QByteArray(1, c));
    EXPECT_EQ(got, (QList<QByteArray>{expected, expected}));
}

TEST(CommandStream, GarbageAndBrokenFramesAreDroppedWithANote)
{
    QStringList notes;
    CommandStream s([&](const QString& n) { notes.append(n); });
    const QByteArray good = BuildFrame(bytes("0154000000"));
    // Two stray bytes and a frame cut after four bytes come before two good frames: both good
    // frames are taken, with two notes for what was dropped.
    const auto frames = s.feed(bytes("0102") + good.left(4) + good + good);
    EXPECT_EQ(frames, (QList<QByteArray>{UnescapeFrame(good), UnescapeFrame(good)}));
    EXPECT_EQ(notes.size(), 2);
    // Idle flush keeps a frame whose checksum is wrong waiting.
    EXPECT_TRUE(s.feed(good.left(5)).isEmpty());
    EXPECT_TRUE(s.flushIdle().isEmpty());
    EXPECT_TRUE(s.hasPending());
}

TEST(ReaderEngineInput, AnyBytesAreSurvived)
{
    platform::ManualClock clock;
    ReaderEngine engine(ReaderConfig(), &clock, CountingRandom());
    CommandStream stream;
    // A fixed seed makes the 3000 rounds the same on every run.
    QRandomGenerator gen(1234);
    for (int round = 0; round < 3000; ++round) {
        QByteArray chunk(gen.bounded(1, 40), '\0');
        for (auto& c : chunk)
            c = static_cast<char>(gen.bounded(256));
        if (round % 3 == 0)
            chunk[0] = static_cast<char>(0xFD);
        // Each chunk is tried three ways, through the stream, straight into handleFrame and as a
        // datagram, and the clock moves 1 s each round.
        for (const QByteArray& f : stream.feed(chunk))
            (void)engine.handleFrame(f);
        (void)engine.handleFrame(chunk);
        (void)engine.handleDatagramFrame(chunk);
        clock.advance(1000);
    }
    // Whatever came before, a good frame after a start byte is still answered.
    engine.bringUp();
    QByteArray out;
    for (const QByteArray& f : stream.feed(BuildFrame(bytes("0054000000"))))
        out += engine.handleFrame(f);
    // Bytes 2 to 4 of the unescaped reply are instruction 54, length 00 and status 90.
    EXPECT_EQ(UnescapeFrame(out).mid(2, 3), bytes("540090"));
}

} // namespace
