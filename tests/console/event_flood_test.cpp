// Floods of valid reader events against the window, in a network namespace
// of its own: a burst of card events (removals, insertions, barcodes,
// Bluetooth and passage counters) from the IP reader or from a reader on the
// TCP server, a stream of them, and a reader that floods and is killed
// before the user opens another reader's link.
//
// Throughout, a 10 ms timer takes the resident memory, the desktop alerts
// open and the work the event loop does between two of its ticks (the
// thread's CPU time, which a busy machine does not stretch), and a click
// posted every 50 ms measures how long the user waits for an answer.
//
// --burst=N sets the events of a burst (default 20000); --stream-seconds=N
// the length of the stream (default 3; the "soak" ctest runs 60).
#include "flooding_reader.h"
#include "process_probes.h"
#include "reader_list_controller.h"
#include "readers_area.h"
#include "test_console.h"
#include "ui_tfprincipale.h"

#include "cards/card_widgets.h"
#include "link/card_text.h"
#include "link/frame_codec.h"
#include "link/tdm01.h"
#include "platform/desktop_alert.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"
#include "readers/lecteur.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>

// As in the flood soak: the sanitizer's quarantine kept small, so that the
// resident memory is the console's own.
extern "C" const char* __asan_default_options(); // NOLINT(bugprone-reserved-identifier)
extern "C" const char* __asan_default_options()  // NOLINT(bugprone-reserved-identifier)
{
    return "quarantine_size_mb=8";
}

namespace
{

using platform::PumpWait;

// Alerts open at once, whatever the events: a handful.
constexpr int kMostAlertsOpen = 4;
// The most work between two turns of the event loop: what a click may wait
// behind. The sanitizers make the same work about three times longer.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kMostWorkMs = 3000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr qint64 kMostWorkMs = 3000;
#else
constexpr qint64 kMostWorkMs = 1000;
#endif
#else
constexpr qint64 kMostWorkMs = 1000;
#endif
const int kReplyCeilingMs = TestMs(15000);

int argument(const char* name, int fallback)
{
    const QString prefix = QStringLiteral("--%1=").arg(QLatin1String(name));
    for (const QString& a : QCoreApplication::arguments())
        if (a.startsWith(prefix))
            return std::max(1, a.mid(prefix.size()).toInt());
    return fallback;
}

QByteArray frame(quint8 reader, quint8 ins, const QByteArray& data, quint8 status)
{
    QByteArray body;
    body.append(char(reader)).append(char(ins)).append(char(data.size())).append(data).append(char(status));
    return BuildFrame(body);
}

QByteArray times(const QByteArray& one, int count)
{
    QByteArray all;
    all.reserve(one.size() * count);
    for (int i = 0; i < count; ++i)
        all += one;
    return all;
}

struct EventKind {
    const char* name;
    QByteArray event; // one event as the reader sends it
    bool alerts;      // each event shows a desktop alert
};

const EventKind kKinds[] = {
    {"removal", frame(1, 0x17, {}, 0x90), true},
    // A client card: centre 1234, index word 1 = 5, 300 points.
    {"insertion", frame(1, 0x16, QByteArray::fromHex("a1b2c312340500000000000000012cd20000000000"), 0x90),
     true},
    {"barcode", frame(1, 0x1B, QByteArray::fromHex("313233"), 0x90), true},
    {"bluetooth", frame(1, 0x1C, QByteArray::fromHex("a1a2a3a4a5a6"), 0x90), false},
    {"passages", frame(1, 0x18, QByteArray::fromHex("0102"), 0x90), false},
    // A removal whose checksum is wrong: logged, never queued.
    {"bad checksum", frame(1, 0x17, {}, 0x90).chopped(1) + char(0x00), false},
};

// What the window went through while it was watched.
struct Watched {
    qint64 startKb = 0;
    qint64 mostKb = 0;
    qint64 longestWorkMs = 0;     // thread CPU between two ticks
    qint64 longestClickMs = 0;    // a posted click to its answer, wall clock
    qint64 longestClickCpuMs = 0; // the same in the thread's CPU time
    int mostAlerts = 0;
    int clicks = 0;
};

// Watches the window while it runs: memory, alerts, work between ticks, and
// a click on an option box posted every 50 ms.
class Watch
{
public:
    Watch(TfPrincipale& w, QAbstractButton& box) : w_(w), box_(box)
    {
        seen_.startKb = seen_.mostKb = ResidentKb();
        cpuAt_ = ThreadCpuNs();
        tick_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const qint64 cpu = ThreadCpuNs();
            seen_.longestWorkMs = std::max(seen_.longestWorkMs, (cpu - cpuAt_) / 1'000'000);
            seen_.mostKb = std::max(seen_.mostKb, ResidentKb());
            seen_.mostAlerts = std::max(seen_.mostAlerts, openAlerts());
            cpuAt_ = ThreadCpuNs();
        });
        tick_.start(10);
        QObject::connect(&box_, &QAbstractButton::toggled, &clicker_, [this] {
            if (!posted_.isValid())
                return;
            seen_.longestClickMs = std::max(seen_.longestClickMs, posted_.elapsed());
            seen_.longestClickCpuMs =
                std::max(seen_.longestClickCpuMs, (ThreadCpuNs() - postedCpu_) / 1'000'000);
            posted_.invalidate();
            ++seen_.clicks;
        });
        QObject::connect(&clicker_, &QTimer::timeout, [this] {
            if (posted_.isValid())
                return;
            posted_.start();
            postedCpu_ = ThreadCpuNs();
            const QPointF at(box_.rect().center());
            const QPointF global(box_.mapToGlobal(at.toPoint()));
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(
                    &box_, new QMouseEvent(type, at, global, Qt::LeftButton,
                                           type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                           Qt::NoModifier));
        });
        clicker_.start(50);
    }

    [[nodiscard]] int openAlerts() const
    {
        int n = 0;
        for (const platform::DesktopAlert* a : w_.findChildren<platform::DesktopAlert*>())
            n += a->isVisible();
        return n;
    }

    Watched stop(const char* what)
    {
        tick_.stop();
        clicker_.stop();
        // A click still waiting counts as long as it waited.
        if (posted_.isValid()) {
            seen_.longestClickMs = std::max(seen_.longestClickMs, posted_.elapsed());
            seen_.longestClickCpuMs =
                std::max(seen_.longestClickCpuMs, (ThreadCpuNs() - postedCpu_) / 1'000'000);
        }
        std::cout << "[flood] " << what << ": RSS most " << seen_.mostKb / 1024 << " MiB (start "
                  << seen_.startKb / 1024 << "), alerts open most " << seen_.mostAlerts
                  << ", longest work between ticks " << seen_.longestWorkMs << " ms CPU, longest click "
                  << seen_.longestClickMs << " ms (" << seen_.longestClickCpuMs << " ms CPU, " << seen_.clicks
                  << " clicks)\n";
        return seen_;
    }

private:
    TfPrincipale& w_;
    QAbstractButton& box_;
    Watched seen_;
    qint64 cpuAt_ = 0;
    qint64 postedCpu_ = 0;
    QTimer tick_;
    QTimer clicker_;
    QElapsedTimer posted_;
};

// A left click in the middle of `widget`, posted as the window system
// would: it is handled when the loop gets to it.
void PostClick(QWidget& widget)
{
    const QPointF at(widget.rect().center());
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            &widget, new QMouseEvent(type, at, widget.mapToGlobal(at.toPoint()).toPointF(), Qt::LeftButton,
                                     type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                     Qt::NoModifier));
}

// Hands each line the debug log (or another memo) shows to `seen` as it is
// written (the log scrolls and is trimmed); disconnect the connection before
// `seen` goes.
QMetaObject::Connection WatchLogLines(TfPrincipale& w, std::function<void(const QString&)> seen,
                                      QPlainTextEdit* memo = nullptr)
{
    QTextDocument* log = (memo ? memo : w.form().MemoDebug)->document();
    return QObject::connect(
        log, &QTextDocument::contentsChange, &w, [log, seen = std::move(seen)](int from, int, int added) {
            QTextCursor c(log);
            c.setPosition(std::min(from, log->characterCount() - 1));
            c.setPosition(std::min(from + added, log->characterCount() - 1), QTextCursor::KeepAnchor);
            for (const QString& line : c.selectedText().split(QChar::ParagraphSeparator))
                seen(line);
        });
}

// The user's side of it: memory within twice its start, a handful of alerts,
// clicks answered (the CPU time between two turns of the loop, and between a
// click and its answer, is the work a click waits behind; the wall clock is
// a ceiling against a hang).
void ExpectTheWindowAnswered(const Watched& seen, bool alerts)
{
    EXPECT_LT(seen.mostKb, 2 * seen.startKb);
    if (alerts) {
        EXPECT_LE(seen.mostAlerts, kMostAlertsOpen);
    }
    EXPECT_LT(seen.longestWorkMs, kMostWorkMs);
    EXPECT_LT(seen.longestClickCpuMs, kMostWorkMs);
    EXPECT_LT(seen.longestClickMs, TestMs(60000));
    EXPECT_GT(seen.clicks, 0);
}

class EventFlood : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = StartQuietConsole(prompter);
        w = app->window.get();
        dm = app->dm01.get();
        Ui::TfPrincipale& f = w->form();
        cards::SetRadioIndex(f.rgGache, 0); // no door strike
        w->runner().setReplyTimeout(kReplyCeilingMs);
        w->show();
    }

    void connectToReader()
    {
        app->composition->readers().list().AddReaderEntry(kLinkIp, 1, QStringLiteral("127.0.0.1"), QString(),
                                                          QString(), false, false);
        w->session().Readers.select(0);
        w->session().CurrentReader = *w->session().Readers.selectedEntry();
        w->form().eNumLect->setValue(1);
        dm->ConnectTcp(QStringLiteral("127.0.0.1"));
        ASSERT_EQ(PumpWait::wait(TestMs(3000), [&] { return dm->TcpConnected(); }), PumpWait::Result::Done);
    }

    // A flooding reader as the IP reader, connected, and the console's own
    // reply time-out (the window's); null when it cannot listen.
    std::unique_ptr<FloodingReader> startReaderWithTheConsolesTimeOut()
    {
        const int listener = ListenOnLoopback(Tdm01::kReaderTcpPort);
        if (listener < 0)
            return nullptr;
        auto reader = std::make_unique<FloodingReader>(listener);
        connectToReader();
        w->runner().setReplyTimeout(w->form().jvComTimeOut->value());
        return reader;
    }

    // A good command to the IP reader: its reply comes, after every event
    // that came before it.
    void expectAGoodCommandAnswered(const char* after)
    {
        const pages::CommandResult r =
            w->SendCommand(QStringLiteral("1"), QStringLiteral("FD"), QStringLiteral("15"),
                           QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("0"), true);
        EXPECT_TRUE(r.ok) << "after " << after << "\n"
                          << MemoText(*w, w->form().MemoDebug).right(3000).toStdString();
    }

    // Until the window has handled what came (the queue empty, no command
    // waiting, the idle routine run).
    void settle()
    {
        (void)PumpWait::wait(TestMs(60000), [&] { return w->session().ReplyQueue.isEmpty(); });
        (void)PumpWait::wait(300);
        (void)PumpWait::wait(TestMs(60000), [&] { return w->session().ReplyQueue.isEmpty(); });
    }

    // The user clicks "Carte?": the outcome lines it gave ("carte présente",
    // "pas de carte présente", "-TIMEOUT"), when the first came, and when
    // the log said the answer was waited for behind received bytes.
    struct CardOutcome {
        QStringList outcomes;
        qint64 atMs = -1;
        qint64 noticeAtMs = -1;
        PumpWait::Result said = PumpWait::Result::TimedOut;
    };
    CardOutcome clickCardQuestion()
    {
        CardOutcome r;
        QElapsedTimer clicked;
        const QMetaObject::Connection watching = WatchLogLines(*w, [&](const QString& line) {
            if (line.endsWith(QStringLiteral("  carte présente")) ||
                line.endsWith(QStringLiteral("  pas de carte présente")) ||
                line.contains(QStringLiteral("-TIMEOUT")))
                r.outcomes << line.mid(line.indexOf(QLatin1Char(' ')) + 1);
            else if (line.contains(QStringLiteral("-réponse attendue derrière")) && r.outcomes.isEmpty())
                r.noticeAtMs = clicked.elapsed();
        });
        clicked.start();
        PostClick(*w->form().bCartePres);
        // A ceiling against a hang only.
        r.said = PumpWait::wait(TestMs(180000), [&] {
            return std::any_of(r.outcomes.cbegin(), r.outcomes.cend(),
                               [](const QString& o) { return o.endsWith(QStringLiteral("carte présente")); });
        });
        r.atMs = clicked.elapsed();
        QObject::disconnect(watching);
        return r;
    }

    // The reader answered behind what the link held: the outcome is its
    // answer; or, when the reader could only send it once the bytes before
    // it were worked through and it came later than one time-out more after
    // them, the time-out, once the wait said it waited and not before that
    // time-out more.
    static void expectTheAnswerOrTheBoundedWait(const CardOutcome& card, int timeoutMs)
    {
        const QString first = card.outcomes.value(0);
        if (first == QStringLiteral("  carte présente"))
            return;
        EXPECT_TRUE(first.startsWith(QStringLiteral("-TIMEOUT"))) << card.outcomes.join(" / ").toStdString();
        ASSERT_GE(card.noticeAtMs, 0);
        EXPECT_GE(card.atMs - card.noticeAtMs, timeoutMs - 20);
    }

    QAbstractButton& clickTarget() { return *w->form().cbCardId; }

    platform::ScriptedPrompter prompter;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    Tdm01* dm = nullptr;
};

// A burst of events in one go from the IP reader, each kind of event: the
// window keeps a handful of alerts, answers clicks and gives the memory back.
TEST_F(EventFlood, ABurstOfEventsFromTheReader)
{
    const int burst = argument("burst", 20000);
    const int listener = ListenOnLoopback(Tdm01::kReaderTcpPort);
    ASSERT_GE(listener, 0);
    FloodingReader reader(listener);
    connectToReader();
    expectAGoodCommandAnswered("the connection");
    for (const EventKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Watch watch(*w, clickTarget());
        const QByteArray events = times(kind.event, burst);
        const quint64 takenBefore = dm->tcpLink().bytesTaken();
        reader.flood(events, 0);
        // The command goes once the burst has been worked through: a frame
        // with a bad checksum that comes while it waits ends its wait.
        (void)PumpWait::wait(TestMs(60000), [&] {
            return !reader.flooding() && dm->tcpLink().bytesTaken() - takenBefore >= quint64(events.size());
        });
        expectAGoodCommandAnswered(kind.name);
        settle();
        ExpectTheWindowAnswered(watch.stop(kind.name), kind.alerts);
    }
}

// The same burst from a reader connected to the console's TCP server, one
// frame a line.
TEST_F(EventFlood, ABurstOfEventsFromAServerReader)
{
    const int burst = argument("burst", 20000);
    dm->servers().SetServerAddress(QHostAddress::LocalHost);
    ASSERT_TRUE(dm->servers().SetTcpServerActive(true));
    for (const EventKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Watch watch(*w, clickTarget());
        std::atomic<bool> done = false;
        std::thread peer([&] {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in a = LoopbackAddress(ReaderServers::kServerPort);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
                (void)FloodFor(fd, times(kind.event + "\n", burst), 0);
            // Stays a while, as a reader does, then goes.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ::close(fd);
            done = true;
        });
        (void)PumpWait::wait(TestMs(60000), [&] { return done.load(); });
        peer.join();
        (void)PumpWait::wait(TestMs(10000), [&] { return dm->servers().TcpServerConnectionCount() == 0; });
        settle();
        ExpectTheWindowAnswered(watch.stop(kind.name), kind.alerts);
    }
    (void)dm->servers().SetTcpServerActive(false);
}

// A reader on the TCP server answers "Carte?" of the IP Server tab at once,
// behind 2,000 removal lines it sends first, with the console's own reply
// time-out and with one shorter than the lines take: the outcome is the
// reader's answer, not a time-out, once the lines before it are worked
// through.
TEST_F(EventFlood, AServerCommandBehindTwoThousandLinesGetsItsReply)
{
    w->form().cbSynchro->setChecked(false);
    dm->servers().SetServerAddress(QHostAddress::LocalHost);
    w->form().cbTCPSrv->click();
    ASSERT_TRUE(dm->servers().TcpServerActive());
    const QByteArray removals = times(kKinds[0].event + "\r\n", 2000);
    std::atomic<bool> stop = false;
    std::atomic<int> answered = 0;
    std::thread peer([&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = LoopbackAddress(ReaderServers::kServerPort);
        QByteArray in;
        // Answers each command line at once: the greeting alone, the others
        // behind the removals.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
            pollfd p{fd, POLLIN, 0};
            while (!stop) {
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                char buf[512];
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                in.append(buf, n);
                for (qsizetype lf; (lf = in.indexOf('\n')) >= 0;) {
                    const QByteArray clear = UnescapeFrame(in.left(lf).trimmed());
                    in.remove(0, lf + 1);
                    if (clear.size() < 7)
                        continue;
                    QByteArray out = answered == 0 ? QByteArray() : removals;
                    out += frame(1, quint8(clear[2]), {}, 0x90) + "\r\n";
                    (void)FloodFor(fd, out, 0);
                    ++answered;
                }
            }
        }
        ::close(fd);
    });
    ASSERT_EQ(PumpWait::wait(TestMs(10000), [&] { return answered == 1 && !w->runner().busy(); }),
              PumpWait::Result::Done);
    for (const int timeoutMs : {w->form().jvComTimeOut->value(), 100}) {
        SCOPED_TRACE(timeoutMs);
        w->form().jvComTimeOut->setValue(timeoutMs);
        w->runner().setReplyTimeout(timeoutMs);
        QStringList outcomes;
        const QMetaObject::Connection watching = WatchLogLines(*w, [&](const QString& line) {
            if (line.contains(QStringLiteral("<< :FD:01:64:")) || line.contains(QStringLiteral("-TIMEOUT")))
                outcomes << line.mid(line.indexOf(QLatin1Char(' ')) + 1);
        });
        QElapsedTimer clicked;
        clicked.start();
        // On a page not shown: clicked from the loop.
        QTimer::singleShot(0, w->form().btnTCPInfoCarte, &QPushButton::click);
        // A ceiling against a hang only.
        const PumpWait::Result said = PumpWait::wait(TestMs(180000), [&] { return !outcomes.isEmpty(); });
        std::cout << "[flood] outcome of the server's \"Carte?\" behind 2,000 lines, time-out " << timeoutMs
                  << " ms: " << clicked.elapsed()
                  << " ms after the click: " << outcomes.join(QStringLiteral(" / ")).toStdString() << "\n";
        EXPECT_EQ(said, PumpWait::Result::Done);
        settle();
        QObject::disconnect(watching);
        // Nor a time-out said later.
        EXPECT_EQ(outcomes, QStringList{QStringLiteral("<< :FD:01:64:00:90:0D")});
    }
    stop = true;
    peer.join();
    w->form().cbTCPSrv->click();
}

// A stream of removals for --stream-seconds: the window keeps answering and
// its memory stays bounded; a command after it is answered.
TEST_F(EventFlood, AStreamOfEventsFromTheReader)
{
    const int seconds = argument("stream-seconds", 3);
    const int listener = ListenOnLoopback(Tdm01::kReaderTcpPort);
    ASSERT_GE(listener, 0);
    FloodingReader reader(listener);
    connectToReader();
    Watch watch(*w, clickTarget());
    reader.flood(times(kKinds[0].event, 4096), seconds * 1000);
    (void)PumpWait::wait(seconds * 1000 + TestMs(60000), [&] { return !reader.flooding(); });
    // The command's reply comes behind what the system still held of the
    // stream: all of it is handled first, in order.
    w->runner().setReplyTimeout(TestMs(180000));
    expectAGoodCommandAnswered("the stream");
    settle();
    ExpectTheWindowAnswered(watch.stop("stream"), true);
}

// A stream of removals for --stream-seconds, then, 2 s after its end, the
// user clicks "Carte?" with the console's own reply time-out. The reader
// answers at once, behind what the system still held of the stream: the
// outcome is its answer ("carte présente"), not a time-out, and the log says
// the answer is waited for while the stream is worked through.
TEST_F(EventFlood, CardQuestionRightAfterAStreamGetsItsOutcome)
{
    const int seconds = argument("stream-seconds", 3);
    const std::unique_ptr<FloodingReader> running = startReaderWithTheConsolesTimeOut();
    ASSERT_TRUE(running);
    FloodingReader& reader = *running;
    const int timeoutMs = w->runner().replyTimeoutMs();
    reader.flood(times(kKinds[0].event, 4096), seconds * 1000);
    (void)PumpWait::wait(seconds * 1000 + TestMs(60000), [&] { return !reader.flooding(); });
    (void)PumpWait::wait(2000);

    const CardOutcome card = clickCardQuestion();
    const QStringList& outcomes = card.outcomes;
    const qint64 outcomeAtMs = card.atMs;
    const qint64 noticeAtMs = card.noticeAtMs;
    const PumpWait::Result said = card.said;
    std::cout << "[flood] outcome of \"Carte?\" " << outcomeAtMs << " ms after the click ("
              << (noticeAtMs < 0 ? QStringLiteral("no notice")
                                 : QStringLiteral("notice at %1 ms").arg(noticeAtMs))
                     .toStdString()
              << "): " << outcomes.join(QStringLiteral(" / ")).toStdString() << "\n";
    EXPECT_EQ(said, PumpWait::Result::Done);
    // The reader's answer, not a time-out while it waited behind the stream.
    expectTheAnswerOrTheBoundedWait(card, timeoutMs);
    // An answer that waited past twice the time-out was said to be waited for.
    if (outcomeAtMs > 2 * timeoutMs) {
        EXPECT_GE(noticeAtMs, 0);
    }
    settle();
}

// The reader answers "Carte?" behind a stream of removals it sends until the
// console says it waits behind them, ends the stream with a card, and
// answers a moment after the console logged that card: the console had
// nothing left to work through meanwhile, and the reply still has its whole
// time-out from there. The outcome is the reader's answer.
TEST_F(EventFlood, AReplyRightAfterTheStreamIsWorkedThroughIsTaken)
{
    const std::unique_ptr<FloodingReader> running = startReaderWithTheConsolesTimeOut();
    ASSERT_TRUE(running);
    FloodingReader& reader = *running;
    // The stream fills the system's buffers, and the reply has one time-out
    // more once what was held is through: the longest time-out the window
    // offers (the sanitizer build takes some 13 s to work through them).
    w->form().jvComTimeOut->setValue(w->form().jvComTimeOut->maximum());
    w->runner().setReplyTimeout(w->form().jvComTimeOut->value());
    const int timeoutMs = w->runner().replyTimeoutMs();
    const QByteArray card = QByteArray::fromHex("0a0b0c12340500000000000000012cd20000000000");
    reader.holdNextReply(times(kKinds[0].event, 64), frame(1, 0x16, card, 0x90));
    bool cardShown = false;
    const QMetaObject::Connection watching = WatchLogLines(*w, [&](const QString& line) {
        if (line.contains(QStringLiteral("-réponse attendue derrière")))
            reader.stop();
        // The card as it came in (its reaction waits for the command's end).
        if (!cardShown && line.contains(QStringLiteral("<< :FD:01:16:15:0A:0B:0C"))) {
            cardShown = true;
            // Well within the time-out, and long after the console found
            // nothing more to work through.
            QTimer::singleShot(timeoutMs / 4, [&reader] { reader.release(); });
        }
    });
    const CardOutcome outcome = clickCardQuestion();
    QObject::disconnect(watching);
    reader.stop();
    reader.release();
    std::cout << "[flood] outcome of \"Carte?\" answered after the stream " << outcome.atMs
              << " ms after the click: " << outcome.outcomes.join(QStringLiteral(" / ")).toStdString()
              << "\n";
    EXPECT_EQ(outcome.said, PumpWait::Result::Done);
    EXPECT_GE(outcome.noticeAtMs, 0);
    expectTheAnswerOrTheBoundedWait(outcome, timeoutMs);
    if (outcome.outcomes.value(0) == QStringLiteral("  carte présente")) {
        EXPECT_TRUE(cardShown);
    }
    settle();
}

// The reader sends a removal every half millisecond and never answers; the
// user clicks "Carte?". The console keeps up with the stream, and its reply
// time-out still runs: the outcome is the time-out's ("pas de carte
// présente"), while the stream goes on, not the late reply once it ends.
TEST_F(EventFlood, CardQuestionDuringASteadyStreamTimesOut)
{
    const std::unique_ptr<FloodingReader> running = startReaderWithTheConsolesTimeOut();
    ASSERT_TRUE(running);
    FloodingReader& reader = *running;
    // Until the test ends it; a ceiling against a hang.
    reader.pace(kKinds[0].event, 500, TestMs(120000));
    (void)PumpWait::wait(300);

    const CardOutcome card = clickCardQuestion();
    const bool streaming = reader.flooding();
    reader.stop();
    std::cout << "[flood] outcome of \"Carte?\" in a steady stream " << card.atMs
              << " ms after the click: " << card.outcomes.join(QStringLiteral(" / ")).toStdString() << "\n";
    EXPECT_EQ(card.said, PumpWait::Result::Done);
    EXPECT_TRUE(streaming) << "the outcome came only once the stream ended";
    EXPECT_TRUE(card.outcomes.contains(QStringLiteral("  pas de carte présente")))
        << card.outcomes.join(" / ").toStdString();
    EXPECT_FALSE(card.outcomes.contains(QStringLiteral("  carte présente")));
    (void)PumpWait::wait(TestMs(60000), [&] { return !reader.flooding(); });
    settle();
}

// The IP reader sends removals back to back and never answers; the user
// clicks "Carte?", then "Lect. IP" while it waits. The outcome is the
// time-out's, within a few time-outs, the wait behind the received bytes
// said; "Lect. IP" is answered at once with its refusal; the window keeps
// answering clicks.
TEST_F(EventFlood, AReaderThatFloodsAndNeverAnswersGetsItsOutcomeWithinAFewTimeOuts)
{
    const int listener = ListenOnLoopback(Tdm01::kReaderTcpPort);
    ASSERT_GE(listener, 0);
    std::atomic<bool> stop = false;
    std::atomic<bool> flooding = true;
    // Until the test ends it, however long this machine takes to work
    // through what the system held at the time-out; a ceiling against a hang.
    const int floodMs = TestMs(600000);
    std::thread flood([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        const QByteArray block = times(kKinds[0].event, 4096);
        QElapsedTimer running;
        running.start();
        while (fd >= 0 && !stop && running.elapsed() < floodMs && FloodFor(fd, block, 100)) {
        }
        flooding = false;
        if (fd >= 0)
            ::close(fd);
    });
    connectToReader();
    const int timeoutMs = w->form().jvComTimeOut->value();
    w->runner().setReplyTimeout(timeoutMs);
    (void)PumpWait::wait(300);
    Watch watch(*w, clickTarget());
    qint64 refusedAtMs = -1;
    // What the main memo said, in order, as it was written (the events after
    // the outcome push it out of the memo).
    QStringList said;
    QElapsedTimer clicked;
    const QMetaObject::Connection watching = WatchLogLines(*w, [&](const QString& line) {
        if (refusedAtMs < 0 && line.contains(QStringLiteral("-Lect. IP refusé")))
            refusedAtMs = clicked.elapsed();
    });
    const QMetaObject::Connection watchingMain = WatchLogLines(
        *w,
        [&](const QString& line) {
            for (const QString& text :
                 {QStringLiteral("Commande en cours"), QStringLiteral("carte présente")})
                if (line.contains(text))
                    said << text;
        },
        w->form().MainMemo);
    clicked.start();
    QTimer::singleShot(timeoutMs / 2, [&] { PostClick(*w->form().lblLectIP); });
    const CardOutcome card = clickCardQuestion();
    const bool stillFlooding = flooding;
    QObject::disconnect(watching);
    QObject::disconnect(watchingMain);
    stop = true;
    std::cout << "[flood] outcome of \"Carte?\" in a flood that never answers " << card.atMs
              << " ms after the click (notice at " << card.noticeAtMs << " ms, \"Lect. IP\" refused at "
              << refusedAtMs << " ms): " << card.outcomes.join(QStringLiteral(" / ")).toStdString() << "\n";
    EXPECT_EQ(card.said, PumpWait::Result::Done);
    EXPECT_TRUE(card.outcomes.contains(QStringLiteral("  pas de carte présente")))
        << card.outcomes.join(" / ").toStdString();
    EXPECT_GE(card.noticeAtMs, 0);
    // The time-out, the wait behind the bytes held then and one time-out
    // more, then the outcome: while the reader still floods, not once it
    // stops.
    EXPECT_TRUE(stillFlooding) << "the outcome came only once the flood ended";
    EXPECT_GE(card.atMs - card.noticeAtMs, timeoutMs - 20);
    EXPECT_GE(refusedAtMs, 0);
    EXPECT_LT(refusedAtMs, card.atMs);
    // The refusal shown to the user, before the outcome.
    EXPECT_EQ(said.value(0), QStringLiteral("Commande en cours"))
        << said.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("carte présente")))
        << said.join(QStringLiteral(" / ")).toStdString();
    flood.join();
    ::close(listener);
    dm->CloseTcp();
    ExpectTheWindowAnswered(watch.stop("flood that never answers"), true);
}

// While a command waits, the reader sends a removal again and again, then
// a hundred different cards, then the command's reply: every card is shown
// with its own identifier, none under another's count.
TEST_F(EventFlood, DifferentCardsPastTheQueuesBoundAreEachShown)
{
    const int listener = ListenOnLoopback(Tdm01::kReaderTcpPort);
    ASSERT_GE(listener, 0);
    FloodingReader reader(listener);
    connectToReader();
    w->form().cbCardId->setChecked(true);
    constexpr int kCards = 100;
    QByteArray events = times(kKinds[0].event, 3 * 64);
    QStringList expected;
    for (int i = 0; i < kCards; ++i) {
        QByteArray data = QByteArray::fromHex("a1b2c312340500000000000000012cd20000000000");
        data[1] = char(i / 16);
        data[2] = char(i);
        events += frame(1, 0x16, data, 0x90);
        expected << QStringLiteral("cardID: ") + BytesToHexSep(data.left(3), QLatin1Char(' '));
    }
    QStringList shown;
    const QMetaObject::Connection watching = WatchLogLines(*w, [&](const QString& line) {
        if (line.contains(QStringLiteral("cardID: ")))
            shown << line.mid(line.indexOf(QStringLiteral("cardID: ")));
    });
    reader.floodBeforeNextReply(events);
    expectAGoodCommandAnswered("the cards");
    settle();
    QObject::disconnect(watching);
    EXPECT_EQ(shown, expected);
}

// The reader answers a command of "Lire" or "Carte?" behind 500 events: 200
// removals, then 300 different cards, more than the replies waiting for the
// dispatcher may hold. The command's reply is never the one dropped (events
// are, oldest first, and said), and what the window shows is that reply's:
// the first name read is the first name, not the surname read before it.
TEST_F(EventFlood, ACommandsReplyBehind500EventsIsItsOwn)
{
    const int listener = ListenOnLoopback(Tdm01::kReaderTcpPort);
    ASSERT_GE(listener, 0);
    FloodingReader reader(listener);
    const QByteArray surname = PackText6(QByteArray("DUPONT") + QByteArray(15, ' '));
    const QByteArray firstName = PackText6(QByteArray("JEAN") + QByteArray(17, ' '));
    reader.answerWith([&](const QByteArray& command) -> std::pair<QByteArray, quint8> {
        // FD reader 11 P1 P2 P3: the block at P2.
        if (quint8(command[2]) != 0x11)
            return {{}, 0x90};
        if (quint8(command[4]) == 0xB0)
            return {surname, 0x90};
        if (quint8(command[4]) == 0xA0)
            return {firstName, 0x90};
        return {QByteArray(16, '\0'), 0x90};
    });
    connectToReader();
    QByteArray events = times(kKinds[0].event, 200);
    for (int i = 0; i < 300; ++i) {
        QByteArray data = QByteArray::fromHex("a1b2c312340500000000000000012cd20000000000");
        data[1] = char(i / 256);
        data[2] = char(i);
        events += frame(1, 0x16, data, 0x90);
    }
    Ui::TfPrincipale& f = w->form();
    const struct {
        const char* name;
        QPushButton* button;
        QByteArray behind; // the command whose reply comes behind the events
        const char* ins;
    } cases[] = {
        {"Lire", f.bReadCard, QByteArray::fromHex("1100a0"), "$11"},
        {"Carte?", f.bCartePres, QByteArray::fromHex("640000"), "$64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList drops;
        const QMetaObject::Connection watching = WatchLogLines(*w, [&](const QString& line) {
            if (line.contains(QStringLiteral("file d'attente pleine")))
                drops << line.mid(line.indexOf(QLatin1Char('-')));
        });
        f.ePrenom->clear();
        f.eNom->clear();
        f.MainMemo->clear();
        reader.floodBeforeNextReply(events, c.behind);
        c.button->click();
        settle();
        QObject::disconnect(watching);
        EXPECT_FALSE(drops.filter(QLatin1String(c.ins)).size() > 0) << drops.join(" / ").toStdString();
        EXPECT_FALSE(drops.isEmpty());
        if (c.button == f.bReadCard) {
            EXPECT_EQ(f.eNom->text(), QStringLiteral("DUPONT") + QString(14, QLatin1Char(' ')))
                << MemoText(*w, f.MemoDebug).right(3000).toStdString();
            EXPECT_EQ(f.ePrenom->text(), QStringLiteral("JEAN") + QString(16, QLatin1Char(' ')));
        } else {
            EXPECT_TRUE(MemoText(*w, f.MainMemo).contains(QStringLiteral("  carte présente")));
        }
    }
}

// A reader floods (zeros, then whole frames) and is killed; the user then
// opens a good reader's link with "Lect. IP": the good reader is listed at
// once, none of the dead link's bytes worked through before.
TEST_F(EventFlood, AGoodReaderAfterAFloodFromAKilledOne)
{
    const int runs = argument("runs", 4);
    QByteArray frames;
    while (frames.size() < 64 * 1024)
        frames += frame(1, 0x15, {}, 0x90);
    const QByteArray zeros(64 * 1024, '\0');
    const QString good = QStringLiteral("127.0.0.2");
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        const int hostile = ListenOnLoopback(Tdm01::kReaderTcpPort);
        ASSERT_GE(hostile, 0);
        std::atomic<bool> killed = false;
        std::thread flood([&] {
            const int fd = ::accept(hostile, nullptr, nullptr);
            if (fd >= 0) {
                (void)FloodFor(fd, zeros, 700);
                (void)FloodFor(fd, frames, 1300);
                ::close(fd);
            }
            killed = true;
        });
        // The good reader: it answers every command.
        const int goodFd = ::socket(AF_INET, SOCK_STREAM, 0);
        {
            const int one = 1;
            ::setsockopt(goodFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
            sockaddr_in a = LoopbackAddress(Tdm01::kReaderTcpPort);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
            ASSERT_EQ(::bind(goodFd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
            ASSERT_EQ(::listen(goodFd, 4), 0);
        }
        FloodingReader goodReader(goodFd);

        w->form().eAddrIpLect->setText(QStringLiteral("127.0.0.1"));
        w->session().CurrentReader.Link = kLinkIp;
        dm->ConnectTcp(QStringLiteral("127.0.0.1"));
        ASSERT_EQ(PumpWait::wait(TestMs(3000), [&] { return dm->TcpConnected(); }), PumpWait::Result::Done);
        ASSERT_EQ(PumpWait::wait(TestMs(60000), [&] { return killed.load(); }), PumpWait::Result::Done);

        // The user clicks "Lect. IP" once the flooding reader has gone.
        QElapsedTimer sinceKill;
        sinceKill.start();
        const qint64 cpuAtKill = ThreadCpuNs();
        prompter.clear();
        prompter.answerText(good);
        PostClick(*w->form().lblLectIP);
        const auto listed = [&] {
            for (const QString& item : w->session().Readers.items())
                if (item.contains(good))
                    return true;
            return false;
        };
        EXPECT_EQ(PumpWait::wait(TestMs(60000), listed), PumpWait::Result::Done);
        const qint64 tookMs = sinceKill.elapsed();
        const qint64 workMs = (ThreadCpuNs() - cpuAtKill) / 1'000'000;
        std::cout << "[flood] good reader listed " << tookMs << " ms after the kill (" << workMs
                  << " ms CPU)\n";
        // A ceiling against a hang only.
        EXPECT_LT(tookMs, TestMs(30000));
        // The connection and one listing, and at most the piece in hand when
        // the reader went: nothing of the dead link's backlog.
        EXPECT_LT(workMs, kMostWorkMs);
        dm->CloseTcp();
        (void)PumpWait::wait(TestMs(3000), [&] { return dm->tcpLink().isIdle(); });
        flood.join();
        ::close(hostile);
        w->session().Readers.clear();
    }
}

} // namespace
