// The window's fields and the command runner, through the window against a
// simulated reader (over TCP, a pty or USB): options and delays set in the
// fields reach the runner, and what the runner tells comes back into the
// fields.
#include "hid_bus_thread.h"
#include "raw_pty.h"
#include "test_console.h"
#include "ui_tfprincipale.h"

#include "link/frame_codec.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{

class RunnerWindow : public ::testing::Test
{
protected:
    readersim::Simulator sim;
    readersim::SimulatedReader* reader = nullptr;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    platform::ScriptedPrompter prompter;
    QList<qint64> roundTrips;

    void SetUp() override
    {
        readersim::ReaderConfig cfg;
        cfg.number = 1;
        reader = sim.addReader(cfg);
        reader->engine().setScrambling(false);
        ASSERT_NE(sim.addTcp(reader, QHostAddress::LocalHost, 10001), nullptr);
        app = StartConsole(FakeServices());
        w = app->window.get();
        w->Prompter = &prompter;
        StartNow(*w);
        QObject::connect(w, &TfPrincipale::commandTimed, [this](int ins, qint64 ms) {
            if (ins != 204)
                roundTrips.append(ms);
        });
        w->runner().setReplyTimeout(AnsweringReaderMs()); // a loaded machine answers late, not never
        w->session().CurrentReader.Link = kLinkIp;
        w->form().cbSynchro->setChecked(false);
        w->form().eWait3->setText("0");
        w->form().eAddrIpLect->setText("127.0.0.1");
    }

    // The last frame the reader decoded.
    QByteArray lastReceived() const
    {
        QByteArray last;
        for (const readersim::FrameLogEntry& e : reader->engine().log())
            if (e.kind == readersim::FrameLogEntry::Kind::In)
                last = e.frame;
        return last;
    }
    // The last frame the reader decoded once it is `frame`, or what it was at
    // the ceiling.
    QByteArray receivedAtLast(const QByteArray& frame) const
    {
        (void)platform::PumpWait::wait(TestMs(5000), [&] { return lastReceived() == frame; });
        return lastReceived();
    }

    QString debugLines() { return MemoText(*w, w->form().MemoDebug); }
};

} // namespace

// A command body's data goes on the wire from the body itself, and the data
// field shows it; the log option of the field applies.
TEST_F(RunnerWindow, BodyDataGoesOutAndIsShown)
{
    w->form().cbLogInOut->setChecked(true);
    w->form().eData->setText(":0A:0B");
    pages::OperationStep step;
    step.command.reader = 1;
    step.command.ins = 0xA9;
    step.command.p1 = 0x02;
    step.command.p3 = 3;
    step.command.data = QByteArray::fromHex("525642");
    (void)w->runner().send(step);
    const QByteArray frame = BuildFrame(QByteArray::fromHex("01a9020003525642"));
    EXPECT_EQ(receivedAtLast(UnescapeFrame(frame)), UnescapeFrame(frame));
    EXPECT_EQ(w->form().eData->text(), QStringLiteral(":52:56:42"));
    EXPECT_TRUE(debugLines().contains(QStringLiteral(">> ") + BytesToColonHex(frame)));

    // Unchecked: no such line for the next command.
    w->form().cbLogInOut->setChecked(false);
    step.command.data = QByteArray::fromHex("0102");
    step.command.p3 = 2;
    (void)w->runner().send(step);
    const QByteArray second = BuildFrame(QByteArray::fromHex("01a90200020102"));
    EXPECT_EQ(receivedAtLast(UnescapeFrame(second)), UnescapeFrame(second));
    EXPECT_FALSE(debugLines().contains(QStringLiteral(">> ") + BytesToColonHex(second)));
}

// The pause after a TCP send is the field's, and auto-adjust writes the
// tuned delays back into the fields.
TEST_F(RunnerWindow, DelayFieldsAndAutoAdjust)
{
    w->form().eWait2->setText("120");
    w->SendCommand("1", "FD", "15", "00", "00", "0", true);
    ASSERT_EQ(roundTrips.size(), 1);
    EXPECT_GE(roundTrips.last(), 120);

    // Without the pause a round trip is shorter. A busy machine may stall
    // any one of them that long: the best of a few counts.
    w->form().eWait2->setText("0");
    w->form().cbAutoAdj->setChecked(true);
    for (int round = 0; round < 5 && (round == 0 || roundTrips.last() >= 120); ++round) {
        w->session().Adjust.setMax(0);
        w->SendCommand("1", "FD", "15", "00", "00", "0", true);
        ASSERT_EQ(roundTrips.size(), 2 + round);
    }
    EXPECT_LT(roundTrips.last(), 120);
    AutoAdjust expected;
    const AutoAdjust::Result a = expected.add(roundTrips.last());
    EXPECT_EQ(w->form().eWait2->text(), QString::number(a.wait2));
    EXPECT_EQ(w->form().eWait3->text(), QString::number(a.wait3));
    EXPECT_EQ(w->form().lChrono->text(), QString::number(roundTrips.last()) + " ms");
}

// A TCP reader connected by address: both address fields show it, and the
// next command goes there.
// The reader's module accepts the connection only 1.5 s after the command
// (longer than the reply time-out): the time-out counts from the write, and
// the reader's answer is the command's outcome.
TEST_F(RunnerWindow, AReaderThatAcceptsLateAnswersTheCommand)
{
    w->runner().setReplyTimeout(1250);
    w->form().eAddrIpLect->setText("127.0.0.2");
    QTimer::singleShot(1500,
                       [this] { ASSERT_NE(sim.addTcp(reader, QHostAddress("127.0.0.2"), 10001), nullptr); });
    QElapsedTimer clock;
    clock.start();
    const pages::CommandResult r = w->SendCommand("1", "FD", "15", "00", "00", "0", true);
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.timedOut);
    EXPECT_FALSE(MemoText(*w, w->form().MainMemo).contains("->IP : pas de réponse"));
}

TEST_F(RunnerWindow, ConnectedAddressFillsTheAddressFields)
{
    w->form().eAddrIpLect->setText("127.0.0.2"); // nobody listens there
    w->form().eIPfixe->setText("10.0.0.9");
    ASSERT_TRUE(w->ConnectTcpReader("127.0.0.1"));
    EXPECT_EQ(w->form().eAddrIpLect->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w->form().eIPfixe->text(), QStringLiteral("127.0.0.1"));
    w->SendCommand("1", "FD", "15", "00", "00", "0", true);
    EXPECT_EQ(receivedAtLast(QByteArray::fromHex("fd0115000000ec")), QByteArray::fromHex("fd0115000000ec"));
    EXPECT_TRUE(w->runner().replyOk());
}

namespace
{

const QByteArray kListingReply = QByteArray::fromHex("fd015400901d");

// A reader on a thread of its own: it answers the listing on its side of a
// TCP connection or a pty the moment it has read it, whatever the console's
// thread is doing. Its answer goes out in the writes given, each after the
// first once the test lets it go (`next`), or `gapMs` after the one before,
// the first then 50 ms after the listing (the listing's reply alone by
// default; none: a reader that stays silent).
class ThreadReader
{
public:
    enum class Kind { Tcp, Pty };

    explicit ThreadReader(Kind kind, QList<QByteArray> writes = {kListingReply}, int gapMs = 0)
        : writes_(std::move(writes)), gapMs_(gapMs)
    {
        if (kind == Kind::Pty) {
            // The slave side stays open here too: with none open, the
            // master reads end.
            (void)OpenRawPty(fd_, slave_, path_);
            thread_ = std::thread([this] { answer(fd_); });
            return;
        }
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(10001);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            ::listen(listener_, 1) != 0)
            return;
        thread_ = std::thread([this] {
            if (!ready(listener_))
                return;
            fd_ = ::accept(listener_, nullptr, nullptr);
            answer(fd_);
        });
    }
    ~ThreadReader()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (int fd : {fd_, slave_, listener_})
            if (fd >= 0)
                ::close(fd);
    }

    [[nodiscard]] const QString& path() const { return path_; } // the pty's console side
    [[nodiscard]] bool replied() const { return replied_; }
    [[nodiscard]] bool listened() const { return listened_; }
    // Lets the next write go.
    void next() { ++released_; }

private:
    // Readable within the ceiling, unless the test is over.
    bool ready(int fd) const
    {
        QElapsedTimer t;
        t.start();
        while (!stop_ && t.elapsed() < TestMs(10000)) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0)
                return true;
        }
        return false;
    }
    void answer(int fd)
    {
        const QByteArray listing = QByteArray::fromHex("fd00540000"
                                                       "00ae");
        QByteArray got;
        while (got.size() < listing.size() && ready(fd)) {
            char buf[64];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                return;
            got.append(buf, n);
        }
        if (got != listing)
            return;
        listened_ = true;
        if (writes_.isEmpty())
            return;
        // Frames a few milliseconds apart come once the console waits.
        if (gapMs_ > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const QByteArray& bytes : writes_) {
            if (&bytes != &writes_.front() && gapMs_ > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(gapMs_));
            } else if (&bytes != &writes_.front()) {
                QElapsedTimer waited;
                waited.start();
                while (released_ == 0 && !stop_ && waited.elapsed() < TestMs(10000))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                --released_;
            }
            if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
                return;
        }
        replied_ = true;
    }

    int listener_ = -1;
    int fd_ = -1;
    int slave_ = -1;
    QString path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> replied_{false};
    std::atomic<bool> listened_{false};
    const QList<QByteArray> writes_;
    const int gapMs_;
    std::atomic<int> released_{0};
};

// `send`, the console's thread held up from the start of the command's wait
// until the reader has `replied` and the time-out `timeoutMs` is well past
// (a long handler, a loaded machine): nothing of the event loop runs
// meanwhile. `held` is called once the thread is held.
std::optional<pages::CommandResult>
SendHeldUp(TfPrincipale& w, int timeoutMs, const std::function<bool()>& replied,
           const std::function<std::optional<pages::CommandResult>()>& send,
           const std::function<void()>& held = {})
{
    w.runner().setReplyTimeout(timeoutMs);
    QElapsedTimer sent;
    QTimer::singleShot(0, &w, [&] {
        if (held)
            held();
        while (!replied() && sent.elapsed() < TestMs(60000))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (sent.elapsed() < 3 * timeoutMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    sent.start();
    return send();
}

// The reply taken as the command's, not a silence.
void ExpectTaken(const std::optional<pages::CommandResult>& r)
{
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->timedOut);
    EXPECT_TRUE(r->ok);
    EXPECT_EQ(r->status, 0x90);
}

// The console started, a frame going out whole with no pause after it: the
// wait comes next.
std::unique_ptr<ConsoleApp> StartWithoutPauses(Tdm01::Services services, platform::Prompter& prompter)
{
    std::unique_ptr<ConsoleApp> app = StartConsole(std::move(services));
    TfPrincipale& w = *app->window;
    w.Prompter = &prompter;
    StartNow(w);
    w.form().cbSynchro->setChecked(false);
    w.form().eWait1->setText("0");
    w.form().eWait2->setText("0");
    return app;
}

// The console on the reader's link (TCP or the pty), the listing's reply
// awaited `timeoutMs`.
class ReaderOnItsThread : public ::testing::TestWithParam<ThreadReader::Kind>
{
protected:
    void open(ThreadReader& reader, int timeoutMs)
    {
        platform::SerialCatalogue* catalogue = nullptr;
        app = StartWithoutPauses(FakeServices(&catalogue), prompter);
        w = app->window.get();
        if (GetParam() == ThreadReader::Kind::Tcp) {
            w->session().CurrentReader.Link = kLinkIp;
            ASSERT_TRUE(w->ConnectTcpReader(QStringLiteral("127.0.0.1")));
        } else {
            ASSERT_FALSE(reader.path().isEmpty());
            const int com = RegisterPortQuietly(*catalogue, reader.path());
            ASSERT_TRUE(app->dm01->OpenComPort(com));
            w->session().CurrentReader.Link = com;
        }
        w->runner().setReplyTimeout(timeoutMs);
    }
    std::optional<pages::CommandResult> sendListing()
    {
        return w->runner().SendCommand(QStringLiteral("0"), QStringLiteral("54"), QStringLiteral("0"),
                                       QStringLiteral("0"), QStringLiteral("0"), true);
    }
    QString debugLines() { return MemoText(*w, w->form().MemoDebug); }

    platform::ScriptedPrompter prompter;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
};

using HeldUpThread = ReaderOnItsThread;

// The simulated reader on a HID bus of its own thread, bound as the console's
// USB reader: its reply's input reports are queued for the console from the
// bus's thread, as the system's HID reader thread does. Its version text is
// long: page 0's reply takes three reports.
class HeldUpThreadOnUsb : public ::testing::Test
{
protected:
    static constexpr int kReplyReports = 3; // 156 bytes of frame, 64 a report
    const QByteArray version = "Reader V 5.70 " + QByteArray(136, 'x');

    void SetUp() override
    {
        bus.run([this] {
            readersim::ReaderConfig cfg;
            cfg.number = 1;
            cfg.usb = true;
            cfg.scrambling = false;
            cfg.versionText = version;
            reader = bus.sim().addReader(cfg);
        });
        app = StartWithoutPauses(FakeServices(nullptr, bus.backend()), prompter);
        w = app->window.get();
        {
            const QSignalBlocker quiet(w->form().cbUSB);
            w->form().cbUSB->setChecked(true);
        }
        app->dm01->usbListing().SetUsbActive(true);
        bus.run([this] { bus.sim().addHid(reader); });
        ASSERT_EQ(
            platform::PumpWait::wait(TestMs(5000), [&] { return app->dm01->usbListing().UsbReaderBound(); }),
            platform::PumpWait::Result::Done);
        app->dm01->rescan().stopRescan(); // no discovery of the bound reader meanwhile
        w->session().CurrentReader.Link = kLinkUsb;
    }
    QString debugLines() { return MemoText(*w, w->form().MemoDebug); }

    HidBusThread bus;
    readersim::SimulatedReader* reader = nullptr; // on the bus's thread
    platform::ScriptedPrompter prompter;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
};

// `count` frames of another instruction, as a reader's events come.
QByteArray Events(int count)
{
    QByteArray events;
    for (int i = 0; i < count; ++i)
        events += BuildFrame(QByteArray::fromHex("01150090"));
    return events;
}

} // namespace

// The console's thread held up from the start of a command's wait until its
// reply time-out has passed (a long handler, a loaded machine), while the
// reader answered at once: the reply that reached the link in time is the
// command's, not a silence.
TEST_P(HeldUpThread, AReplyThatArrivedInTimeIsTaken)
{
    ThreadReader reader(GetParam());
    constexpr int kTimeoutMs = 100;
    ASSERT_NO_FATAL_FAILURE(open(reader, kTimeoutMs));
    const std::optional<pages::CommandResult> r = SendHeldUp(
        *w, kTimeoutMs, [&] { return reader.replied(); }, [&] { return sendListing(); });
    ASSERT_TRUE(reader.replied());
    ExpectTaken(r);
}

// The same over USB, with a reply of several reports: its reports reach the
// console's queue once its thread is held, right at the start of the wait;
// every one is taken, in order, and handed on once.
TEST_F(HeldUpThreadOnUsb, AReplyThatArrivedInTimeIsTaken)
{
    const int before = bus.reportsQueued();
    bus.holdBack();
    const std::optional<pages::CommandResult> r = SendHeldUp(
        *w, 100, [&] { return bus.reportsQueued() - before == kReplyReports; },
        [&] {
            return w->runner().SendCommand(QStringLiteral("1"), QStringLiteral("15"), QStringLiteral("0"),
                                           QStringLiteral("0"), QStringLiteral("0"), true);
        },
        [&] { bus.letThrough(); });
    ASSERT_EQ(bus.reportsQueued() - before, kReplyReports);
    ASSERT_NO_FATAL_FAILURE(ExpectTaken(r));
    EXPECT_EQ(r->data, version);
    // The loop's own passes for those reports find them handed on.
    QCoreApplication::sendPostedEvents();
    const QString log = debugLines();
    EXPECT_EQ(log.count(QStringLiteral("<< :FD:01:15:")), 1) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("FLUSH"))) << log.toStdString();
}

// The reply comes at once behind a hundred events in the same piece: the
// frames of a piece are handled one pause after the other, longer than the
// time-out, but the reply came in time and is the command's; every event is
// handled, in order, before it.
TEST_P(HeldUpThread, AReplyBehindEventsOfItsPieceIsTaken)
{
    constexpr int kEvents = 100;
    ThreadReader reader(GetParam(), {Events(kEvents) + kListingReply});
    ASSERT_NO_FATAL_FAILURE(open(reader, 100));
    const std::optional<pages::CommandResult> r = sendListing();
    ASSERT_TRUE(reader.replied());
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->timedOut);
    EXPECT_TRUE(r->ok);
    const QString log = debugLines();
    EXPECT_EQ(log.count(QStringLiteral("<< :FD:01:15:00:90")), kEvents) << log.right(2000).toStdString();
    EXPECT_GT(log.indexOf(QStringLiteral("<< :FD:01:54:00:90")),
              log.lastIndexOf(QStringLiteral("<< :FD:01:15:00:90")));
    EXPECT_FALSE(log.contains(QStringLiteral("FLUSH"))) << log.right(2000).toStdString();
}

// A partial frame waits for its end as long as the reply time-out; that
// time-out passing while the frames behind it are handled one pause after
// the other drops none of them.
TEST_P(HeldUpThread, FramesHandledPastThePartialFramesTimeOutAreKept)
{
    // The frames behind the partial one take about 2.5 s of pauses, well past
    // the time-out, which runs from the end of the first piece's handling.
    constexpr int kEvents = 250;
    constexpr int kTimeoutMs = 1000;
    const QByteArray events = Events(kEvents + 1);
    const qsizetype cut = BuildFrame(QByteArray::fromHex("01150090")).size() / 2;
    // The reply with half an event: the half waits, its time-out runs; the
    // rest comes once the reply is handled.
    ThreadReader reader(GetParam(), {kListingReply + events.left(cut), events.mid(cut)});
    ASSERT_NO_FATAL_FAILURE(open(reader, kTimeoutMs));
    const std::optional<pages::CommandResult> r = sendListing();
    reader.next();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok);
    (void)platform::PumpWait::wait(TestMs(20000), [&] {
        return debugLines().count(QStringLiteral("<< :FD:01:15:00:90")) == kEvents + 1;
    });
    const QString log = debugLines();
    EXPECT_EQ(log.count(QStringLiteral("<< :FD:01:15:00:90")), kEvents + 1);
    EXPECT_FALSE(log.contains(QStringLiteral("FLUSH")))
        << log.mid(log.indexOf(QStringLiteral("FLUSH")) - 500, 1000).toStdString();
}

// A reader that never answers: the command times out, and the link is left
// as it was, with no socket error told.
TEST_P(HeldUpThread, ASilentReaderTimesOutAndTheLinkStays)
{
    ThreadReader reader(GetParam(), {});
    ASSERT_NO_FATAL_FAILURE(open(reader, 100));
    const std::optional<pages::CommandResult> r = sendListing();
    ASSERT_TRUE(reader.listened());
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->timedOut);
    const QString log = debugLines();
    EXPECT_TRUE(log.contains(QStringLiteral("-TIMEOUT"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Error"))) << log.toStdString();
    if (GetParam() == ThreadReader::Kind::Tcp) {
        EXPECT_TRUE(app->dm01->TcpConnected());
    }
}

using FramesApart = ReaderOnItsThread;

// The reader sends an event, then a few milliseconds later, while the event
// waits out its pause, the listing's reply: both frames are handled, in
// order, and the reply is the command's, on the serial port as on TCP.
TEST_P(FramesApart, AReplyRightBehindAnEventIsTheCommands)
{
    for (const int gapMs : {2, 4, 6}) {
        SCOPED_TRACE(gapMs);
        ThreadReader reader(GetParam(), {Events(1), kListingReply}, gapMs);
        ASSERT_NO_FATAL_FAILURE(open(reader, 1000));
        const std::optional<pages::CommandResult> r = sendListing();
        ASSERT_TRUE(reader.replied());
        ExpectTaken(r);
        const QString log = debugLines();
        const qsizetype event = log.indexOf(QStringLiteral("<< :FD:01:15:00:90"));
        EXPECT_GE(event, 0) << log.toStdString();
        EXPECT_GT(log.indexOf(QStringLiteral("<< :FD:01:54:00:90")), event) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("-TIMEOUT"))) << log.toStdString();
        app.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Links, FramesApart,
                         ::testing::Values(ThreadReader::Kind::Tcp, ThreadReader::Kind::Pty),
                         [](const auto& info) {
                             return std::string(info.param == ThreadReader::Kind::Tcp ? "Tcp" : "Pty");
                         });

INSTANTIATE_TEST_SUITE_P(Links, HeldUpThread,
                         ::testing::Values(ThreadReader::Kind::Tcp, ThreadReader::Kind::Pty),
                         [](const auto& info) {
                             return std::string(info.param == ThreadReader::Kind::Tcp ? "Tcp" : "Pty");
                         });
