// The command runner against a fake link: what goes on the wire, what the
// wait gives back, the timing and the delay fields.
#include "runner/command_runner.h"
#include "test_time.h"

#include "fake_window.h"
#include "test_module.h"

#include "link/fake_link.h"
#include "link/frame_codec.h"
#include "link/scrambling.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

struct RunnerFixture : ::testing::Test {
    FakeWindow console;
    std::unique_ptr<Tdm01> dm;
    ConsoleSession session;
    DispatchState& state = session;
    AutoAdjust& adjust = session.Adjust;
    FakeLink link;
    // The window's fields the runner's signals reach.
    QLineEdit eData, eWait2, eWait3;
    QLabel lChrono;
    std::unique_ptr<CommandRunner> runner;
    // The reply the fake reader gives to each frame (none: silent).
    std::optional<QByteArray> answer;

    RunnerFixture()
    {
        console.link = 1; // COM1
        console.reader = 3;
        console.options[ConsolePort::Option::ResynchroAuto] = false;
        Tdm01::Services s;
        s.clock = std::make_shared<platform::ManualClock>(1000);
        s.pinger = std::make_unique<platform::FakePinger>();
        s.hid = std::make_unique<platform::FakeHidBackend>();
        s.catalogue = std::make_unique<platform::SerialCatalogue>(nullptr, [] { return QStringList(); });
        s.pause = std::make_unique<FakePause>();
        dm = std::make_unique<Tdm01>(console, std::move(s));
        // The runner queues the replies in the dispatch state, as in the window.
        dm->substituteLink(&link);
        link.open();
        QObject::connect(&link, &FakeLink::wrote, &link, [this](const QByteArray&) {
            if (answer)
                QMetaObject::invokeMethod(
                    &link, [this, a = *answer] { link.arrive(a); }, Qt::QueuedConnection);
        });
        runner = std::make_unique<CommandRunner>(*dm, console, session);
        runner->setReplyTimeout(80);
        QObject::connect(runner.get(), &CommandRunner::commandData, &eData, &QLineEdit::setText);
        QObject::connect(runner.get(), &CommandRunner::roundTripTimed, &lChrono,
                         [this](qint64 ms) { lChrono.setText(QString::number(ms) + " ms"); });
        QObject::connect(runner.get(), &CommandRunner::delaysAdjusted, &eWait2, [this](int wait2, int wait3) {
            eWait2.setText(QString::number(wait2));
            eWait3.setText(QString::number(wait3));
        });
        // The dispatcher's part in this fixture: a reply with 0x90 is good.
        QObject::connect(runner.get(), &CommandRunner::repliesWaiting, runner.get(), [this] {
            const QByteArray r = state.ReplyQueue.takeFirst();
            state.LastData = r.mid(4, static_cast<quint8>(r.at(3)));
            runner->endReplyWait(static_cast<quint8>(r.at(r.size() - 2)) == 0x90);
        });
    }

    pages::CommandResult send(quint8 ins, quint8 p3 = 0, QByteArray data = {})
    {
        pages::OperationStep step;
        step.command.ins = ins;
        step.command.p3 = p3;
        step.command.data = std::move(data);
        return runner->send(step);
    }
};

} // namespace

TEST_F(RunnerFixture, ReplyEndsTheWaitAndComesBackAsTheResult)
{
    answer = Reply(3, 0x15, Bytes({0x33, 0x34}), 0x90);
    QSignalSpy timed(runner.get(), &CommandRunner::commandTimed);
    runner->settings().logInOut = true;
    const pages::CommandResult r = send(0x15);
    ASSERT_EQ(link.written.size(), 1);
    EXPECT_EQ(link.written[0], BuildFrame(Bytes({3, 0x15, 0, 0, 0})));
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.replied());
    EXPECT_EQ(r.status, 0x90);
    EXPECT_EQ(r.data, Bytes({0x33, 0x34}));
    EXPECT_FALSE(r.timedOut); // the reply ended the wait, not the time-out
    EXPECT_LT(r.elapsedMs, TestMs(5000));
    EXPECT_FALSE(runner->busy());
    ASSERT_EQ(timed.size(), 1);
    EXPECT_EQ(timed[0][0].toInt(), 0x15);
    EXPECT_EQ(lChrono.text(), QString::number(r.elapsedMs) + " ms");
    EXPECT_TRUE(console.log.contains(">> " + BytesToColonHex(link.written[0])));
}

TEST_F(RunnerFixture, OutcomesWithoutAGoodReply)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> answer;
        std::optional<qint64> writeResult;
        bool ok, timedOut, writeFailed;
        qint32 status;
    };
    const Case cases[] = {
        {"silent reader", std::nullopt, std::nullopt, false, true, false, 0},
        {"refused", Reply(3, 0x15, {}, 0x6A), std::nullopt, false, false, false, 0x6A},
        {"write fails", std::nullopt, -1, false, false, true, 0},
        {"short write", std::nullopt, 2, false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        link.writeResult = c.writeResult;
        console.log.clear();
        const pages::CommandResult r = send(0x15);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.timedOut, c.timedOut);
        EXPECT_EQ(r.writeFailed, c.writeFailed);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.data.isEmpty());
        // The reply time-out ends the wait of a silent reader; a frame that
        // went nowhere has no reply to wait for: it fails at once, said.
        if (!c.answer && !c.writeFailed) {
            EXPECT_GE(r.elapsedMs, 80);
            EXPECT_TRUE(console.log.contains("-TIMEOUT lect:1"));
        }
        if (c.writeFailed) {
            EXPECT_FALSE(console.log.join('\n').contains("-TIMEOUT")) << console.log.join('\n').toStdString();
            EXPECT_TRUE(console.log.contains("erreur envoi (" +
                                             BytesToColonHex(BuildFrame(Bytes({3, 0x15, 0, 0, 0}))) + ")"))
                << console.log.join('\n').toStdString();
        }
    }
}

// What the link holds when the reply time-out passes is examined whole
// before the outcome is said, however slowly it is handed on here (one event
// every 5 ms, many time-outs long): the reply among those bytes ends the
// wait as the reply; a reader that never stops sending and never answers
// gets the time-out, while it still sends, once all it had sent by the
// time-out was examined.
TEST_F(RunnerFixture, WhatTheLinkHeldAtTheTimeOutIsExaminedWholeBeforeTheOutcome)
{
    const QByteArray event = Reply(3, 0x17, {}, 0x90);
    const struct {
        const char* name;
        bool answers;
    } cases[] = {
        {"the reply behind 300 events", true},
        {"a reader that floods and never answers", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console.log.clear();
        link.held.clear();
        QByteArray sent;
        for (int i = 0; i < 300; ++i)
            sent += event;
        if (c.answers)
            sent += Reply(3, 0x15, Bytes({0x33}), 0x90);
        QTimer slow;
        QObject::connect(&slow, &QTimer::timeout, &link, [&] {
            link.handOn(event.size());
            if (!c.answers)
                link.hold(event);
        });
        const QMetaObject::Connection onWrite =
            QObject::connect(&link, &FakeLink::wrote, &link, [&](const QByteArray&) {
                link.hold(sent);
                slow.start(5);
            });
        const quint64 takenBefore = link.bytesTaken();
        const pages::CommandResult r = send(0x15);
        const quint64 taken = link.bytesTaken() - takenBefore;
        const qint64 stillHeld = link.heldBytes();
        slow.stop();
        QObject::disconnect(onWrite);
        // What the link held when the time-out passed, as the log said it.
        const QStringList notice = console.log.filter(QStringLiteral("-réponse attendue derrière "));
        ASSERT_EQ(notice.size(), 1) << console.log.join(" / ").toStdString();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("derrière (\\d+) octets")).match(notice.first());
        ASSERT_TRUE(m.hasMatch());
        const qint64 heldAtTimeOut = m.captured(1).toLongLong();
        EXPECT_GT(heldAtTimeOut, 100 * event.size());
        if (c.answers) {
            EXPECT_TRUE(r.ok) << console.log.join(" / ").toStdString();
            EXPECT_FALSE(r.timedOut);
            EXPECT_EQ(r.data, Bytes({0x33}));
            // Every event before it was handed on first.
            EXPECT_EQ(stillHeld, 0);
            EXPECT_FALSE(console.log.join(" ").contains("-TIMEOUT"));
        } else {
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.timedOut);
            EXPECT_GE(static_cast<qint64>(taken), heldAtTimeOut);
            EXPECT_GT(stillHeld, 0) << "the outcome came only once the reader stopped";
            EXPECT_TRUE(console.log.contains("-TIMEOUT lect:1"));
        }
        state.ReplyQueue.clear();
    }
    link.held.clear();
}

// The reply time-out's status and log lines name the link in use.
TEST_F(RunnerFixture, ReplyTimeOutReportsByLink)
{
    const struct {
        int link;
        const char* status;
    } cases[] = {
        {-1, "->IP : pas de réponse"},
        {0, "->usb : pas de réponse / aucun lecteur trouvé"},
        {3, "->com0 : pas de réponse / aucun lecteur trouvé"},
        {-2, "->com0 : pas de réponse / aucun lecteur trouvé"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        console.link = c.link;
        console.status.clear();
        console.log.clear();
        runner->forgetReply();
        runner->restartReplyTimeout();
        ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return runner->replyDone(); }),
                  platform::PumpWait::Result::Done);
        EXPECT_EQ(console.status, QStringList{QString::fromUtf8(c.status)});
        EXPECT_EQ(console.log, QStringList{"-TIMEOUT lect:" + QString::number(c.link)});
    }
}

TEST_F(RunnerFixture, SerialPauseSplitsTheFrameAfterItsFirstByte)
{
    runner->settings().wait1 = 30;
    answer = Reply(3, 0x15, {}, 0x90);
    const pages::CommandResult r = send(0x15);
    const QByteArray wire = BuildFrame(Bytes({3, 0x15, 0, 0, 0}));
    EXPECT_EQ(link.written, (QList<QByteArray>{wire.left(1), wire.mid(1)}));
    EXPECT_TRUE(r.ok);
    EXPECT_GE(r.elapsedMs, 30);
}

TEST_F(RunnerFixture, UsbFramesGoOutInPacketsWithAPauseEach)
{
    console.link = 0;
    dm->usbListing().setUsbReaderPresent(true);
    link.packetSize = 4;
    runner->settings().wait2 = 10;
    answer = Reply(3, 0x15, {}, 0x90);
    const pages::CommandResult r = send(0x15);
    const QByteArray wire = BuildFrame(Bytes({3, 0x15, 0, 0, 0}));
    EXPECT_EQ(link.written, link.packets(wire));
    EXPECT_GE(r.elapsedMs, 10 * link.written.size() - 1);

    link.writeResult = 1;
    link.written.clear();
    (void)send(0x15);
    EXPECT_TRUE(console.log.contains("-Hid: erreur ecriture usb - nbr write=1"));
    EXPECT_EQ(console.status.back(), "Erreur ecriture usb");
}

TEST_F(RunnerFixture, SecuredCommandsAreScrambledUnderTheSession)
{
    runner->settings().scramble = true;
    runner->settings().logInOut = true;
    runner->setSessionCounter(7);
    answer = Reply(3, 0xA9, {}, 0x90);
    (void)send(0xA9, 2, Bytes({0x01, 0x02}));
    ASSERT_EQ(link.written.size(), 1);
    const QByteArray plain = BuildFrame(Bytes({3, 0xA9, 0, 0, 2, 1, 2}));
    EXPECT_NE(link.written[0], plain);
    EXPECT_TRUE(console.log.contains(">#> " + BytesToColonHex(link.written[0])));
    EXPECT_EQ(eData.text(), ":01:02");
}

TEST_F(RunnerFixture, AutoAdjustTunesTheDelayFields)
{
    runner->settings().autoAdjust = true;
    answer = Reply(3, 0x15, {}, 0x90);
    const pages::CommandResult r = send(0x15);
    AutoAdjust expected;
    const AutoAdjust::Result a = expected.add(r.elapsedMs);
    EXPECT_EQ(eWait2.text(), QString::number(a.wait2));
    EXPECT_EQ(eWait3.text(), QString::number(a.wait3));
    EXPECT_TRUE(console.rawLog.contains(a.line));
}

TEST_F(RunnerFixture, BadFieldsAreRejectedBeforeAnyWrite)
{
    QSignalSpy rejected(runner.get(), &CommandRunner::valueRejected);
    EXPECT_FALSE(runner->SendCommand("x", "15", "0", "0", "0", true));
    EXPECT_FALSE(runner->SendCommand("3", "15", "0", "0", "", true));
    EXPECT_TRUE(link.written.isEmpty());
    ASSERT_EQ(rejected.size(), 2);
    EXPECT_EQ(rejected[0][0].toString(), "'x' n'est pas une valeur entière correcte");
    EXPECT_FALSE(runner->busy());
}

TEST_F(RunnerFixture, StepsSentWithoutWaitUseTheNextSessionCopy)
{
    runner->settings().scramble = true;
    runner->setSessionCounter(4);
    runner->setNoWaitCounter(9);
    pages::OperationStep step;
    step.command.ins = 0xA9;
    step.command.p3 = 1;
    step.command.data = Bytes({5});
    step.waitReply = false;
    const pages::CommandResult r = runner->send(step);
    EXPECT_EQ(link.written.size(), 1);
    EXPECT_EQ(runner->noWaitCounter(), 10);
    EXPECT_EQ(runner->sessionCounter(), 4);
    EXPECT_FALSE(r.ok);
}

// A secured command that waits goes under the same value as one sent without
// waiting: the counter, or its copy when replies to commands sent without
// waiting are still to come (the copy is ahead by their number, across the wrap).
TEST_F(RunnerFixture, SecuredCommandsGoUnderTheCopyWhenRepliesAreStillToCome)
{
    runner->settings().scramble = true;
    runner->settings().logDev1 = true;
    answer = Reply(3, 0xA9, {}, 0x90);
    const struct {
        quint16 session;
        quint16 copy;
        quint16 used;
    } cases[] = {{4, 4, 4}, {4, 6, 6}, {0xFFFF, 0x0000, 0x0000}, {0xFFFE, 0x0001, 0x0001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        for (const bool wait : {true, false}) {
            runner->setSessionCounter(c.session);
            runner->setNoWaitCounter(c.copy);
            console.log.clear();
            pages::OperationStep step;
            step.command.ins = 0xA9;
            step.command.p3 = 1;
            step.command.data = Bytes({5});
            step.waitReply = wait;
            (void)runner->send(step);
            const QString line = QStringLiteral("->%1> ").arg(c.used);
            EXPECT_TRUE(std::any_of(console.log.begin(), console.log.end(), [&](const QString& l) {
                return l.contains(line);
            })) << (wait ? "waiting" : "without wait");
            (void)QTest::qWait(20);
        }
    }
}

TEST_F(RunnerFixture, NothingIsWrittenOnceClosedOrWithoutALink)
{
    console.link = -2;
    EXPECT_TRUE(send(0x15).writeFailed);
    console.link = 1;
    runner->setClosed();
    EXPECT_TRUE(send(0x15).writeFailed);
    EXPECT_TRUE(link.written.isEmpty());
}

namespace
{

// A job of three page reads that stops at the first failed one.
class PageReads final : public pages::Operation
{
public:
    std::optional<pages::OperationStep> next() override
    {
        if (state() == State::Failed || sent_ == 3) {
            if (state() != State::Failed)
                finish();
            return std::nullopt;
        }
        start();
        pages::OperationStep s;
        s.command.ins = 0x11;
        s.command.p1 = static_cast<quint8>(sent_++);
        return s;
    }
    void onResult(const pages::CommandResult& r) override
    {
        results.append(r);
        if (!r.ok)
            fail(QStringLiteral("page %1 sans réponse").arg(sent_ - 1));
    }
    QList<pages::CommandResult> results;

private:
    int sent_ = 0;
};

} // namespace

TEST_F(RunnerFixture, RunsAJobStepByStep)
{
    answer = Reply(3, 0x11, Bytes({1}), 0x90);
    PageReads job;
    runner->run(job);
    EXPECT_EQ(job.state(), pages::Operation::State::Done);
    EXPECT_EQ(link.written.size(), 3);
    EXPECT_EQ(link.written[2], BuildFrame(Bytes({3, 0x11, 2, 0, 0})));

    answer.reset();
    link.written.clear();
    PageReads silent;
    runner->run(silent);
    EXPECT_EQ(silent.state(), pages::Operation::State::Failed);
    EXPECT_EQ(silent.errorText(), "page 0 sans réponse");
    EXPECT_EQ(link.written.size(), 1);
}

namespace
{

// A runner takes the module's frame reports from its creation to its end,
// with a reply time-out of 1000 ms that ends no earlier than it says.
TEST_F(RunnerFixture, TheRunnerIsTheModulesReplySinkWhileItLives)
{
    EXPECT_EQ(dm->replySink(), runner.get());
    {
        CommandRunner other(*dm, console, session, {});
        EXPECT_EQ(dm->replySink(), &other);
        EXPECT_EQ(other.replyTimeoutMs(), 1000);
        other.restartReplyTimeout();
        EXPECT_TRUE(other.replyTimeoutRunning());
    }
    EXPECT_NE(dm->replySink(), runner.get());
    const quint16 before = runner->sessionCounter();
    link.arrive(Reply(3, 0x15, {}, 0x90));
    EXPECT_EQ(runner->sessionCounter(), before);
}

} // namespace

namespace
{

// The module's frame reports set the runner's wait: a whole frame stops the
// time-out and takes the next session counter; a good one leaves its status,
// one with a bad checksum ends the wait with the status as it was. Whether
// the reply is good stays the dispatcher's to say.
TEST_F(RunnerFixture, FrameReportsEndTheWait)
{
    const QByteArray good = Reply(3, 0x15, {}, 0x91);
    QByteArray bad = good;
    bad[bad.size() - 1] = static_cast<char>(static_cast<quint8>(bad.back()) ^ 0x01);
    ASSERT_NE(static_cast<quint8>(bad.back()), kFrameStart);
    ASSERT_NE(static_cast<quint8>(bad.back()), kFrameEscape);
    const struct {
        const char* name;
        QByteArray frame;
        qint32 status;
    } cases[] = {{"good", good, 0x91}, {"bad checksum", bad, 0x77}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runner->setSessionCounter(5);
        runner->setNoWaitCounter(0);
        runner->setLastStatus(0x77);
        runner->forgetReply();
        runner->restartReplyTimeout();
        link.arrive(c.frame);
        EXPECT_TRUE(runner->replyDone());
        EXPECT_FALSE(runner->replyTimeoutRunning());
        EXPECT_EQ(runner->lastStatus(), c.status);
        EXPECT_EQ(runner->sessionCounter(), 6);
        EXPECT_EQ(runner->noWaitCounter(), 6);
        EXPECT_FALSE(runner->replyOk());
    }
}

} // namespace
