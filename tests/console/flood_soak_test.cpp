// The console under floods, in a network namespace of its own: an IP reader
// streaming random bytes, then start bytes; a Telnet module sending endless
// prompts, then random bytes; a reader on the TCP server sending junk lines.
// Throughout, a 10 ms timer measures the work the event loop does between two
// of its ticks (the thread's CPU time, which a busy machine does not stretch)
// and the resident memory is sampled; after each flood a good command to the
// reader gets its reply.
//
// Each flood lasts 3 s; --soak-seconds=N makes it N (the "soak" ctest runs 30).
#include "flooding_reader.h"
#include "process_probes.h"
#include "reader_list_controller.h"
#include "readers_area.h"
#include "test_console.h"
#include "ui_tfprincipale.h"

#include "link/frame_codec.h"
#include "link/tdm01.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"
#include "readers/lecteur.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iostream>
#include <mutex>
#include <thread>

// Under the address sanitizer, freed blocks wait in a quarantine of 256 MB
// before they are reused: that is the sanitizer's memory, not the console's.
// A small one here, so that the resident memory is the console's own.
extern "C" const char* __asan_default_options(); // NOLINT(bugprone-reserved-identifier)
extern "C" const char* __asan_default_options()  // NOLINT(bugprone-reserved-identifier)
{
    return "quarantine_size_mb=8";
}

namespace
{

using platform::PumpWait;

const int kReplyCeilingMs = TestMs(15000);

qint64 threadCpuMs()
{
    return ThreadCpuNs() / 1'000'000;
}

int soakSeconds()
{
    for (const QString& a : QCoreApplication::arguments())
        if (a.startsWith(QStringLiteral("--soak-seconds=")))
            return std::max(1, a.section(QLatin1Char('='), 1).toInt());
    return 3;
}

QByteArray randomBlock(quint32 seed)
{
    QByteArray b(64 * 1024, 0);
    QRandomGenerator rng(seed);
    for (char& c : b)
        c = char(rng.bounded(256));
    return b;
}

QByteArray repeated(const QByteArray& text)
{
    QByteArray b;
    while (b.size() < 64 * 1024)
        b += text;
    return b;
}

class FloodSoak : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = StartQuietConsole(prompter);
        w = app->window.get();
        dm = app->dm01.get();
        Ui::TfPrincipale& f = w->form();
        w->runner().setReplyTimeout(kReplyCeilingMs);
        // The Telnet module's end must not start the reboot wait here.
        dm->telnet().setXportWaitInterval(3600 * 1000);

        app->composition->readers().list().AddReaderEntry(kLinkIp, 1, QStringLiteral("127.0.0.1"), QString(),
                                                          QString(), false, false);
        w->session().Readers.select(0);
        w->session().CurrentReader = *w->session().Readers.selectedEntry();
        f.eNumLect->setValue(1);
    }

    // A good command to the reader: its reply comes (a loaded machine may
    // take more than the usual second).
    void expectAGoodCommandAnswered(const char* after)
    {
        QElapsedTimer clock;
        clock.start();
        const pages::CommandResult r =
            w->SendCommand(QStringLiteral("1"), QStringLiteral("FD"), QStringLiteral("15"),
                           QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("0"), true);
        const qint64 took = clock.elapsed();
        EXPECT_TRUE(r.ok) << "after " << after << "\n"
                          << MemoText(*w, w->form().MemoDebug).right(3000).toStdString();
        // A ceiling against a hang only: the reply behind what the link held
        // is worked through whole, however long that takes here.
        EXPECT_LT(took, kReplyCeilingMs + TestMs(60000)) << "after " << after;
        std::cout << "[soak] reply after " << after << ": " << took << " ms\n";
    }

    platform::ScriptedPrompter prompter;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    Tdm01* dm = nullptr;
};

TEST_F(FloodSoak, ConsoleStaysResponsiveAndBounded)
{
    const int ms = soakSeconds() * 1000;
    const int listener = ListenOnLoopback(Tdm01::kReaderTcpPort);
    ASSERT_GE(listener, 0);
    FloodingReader reader(listener);
    dm->ConnectTcp(QStringLiteral("127.0.0.1"));
    ASSERT_EQ(PumpWait::wait(TestMs(30000), [&] { return dm->TcpConnected(); }), PumpWait::Result::Done);
    expectAGoodCommandAnswered("the connection");

    const qint64 startKb = ResidentKb();
    qint64 mostKb = startKb;
    // Between two ticks: the longest the loop worked (thread CPU), which
    // shows a pass that does not end; and the longest it took on the wall
    // clock, a ceiling against a hang only, as a busy machine stretches it.
    qint64 longestWorkMs = 0;
    qint64 latest = 0;
    qint64 cpuAt = threadCpuMs();
    QElapsedTimer since;
    since.start();
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        latest = std::max(latest, since.restart() - 10);
        const qint64 cpu = threadCpuMs();
        longestWorkMs = std::max(longestWorkMs, cpu - cpuAt);
        mostKb = std::max(mostKb, ResidentKb());
        cpuAt = threadCpuMs();
    });
    watch.start(10);

    auto report = [&](const char* phase) {
        std::cout << "[soak] " << phase << ": RSS " << ResidentKb() / 1024 << " MiB (start " << startKb / 1024
                  << ", most " << mostKb / 1024 << "), longest work between ticks " << longestWorkMs
                  << " ms CPU, latest timer " << latest << " ms\n";
    };

    // The IP reader: random bytes, then start bytes.
    const struct {
        const char* name;
        QByteArray block;
    } readerFloods[] = {{"reader random bytes", randomBlock(1)},
                        {"reader FD bytes", QByteArray(65536, char(0xFD))}};
    for (const auto& phase : readerFloods) {
        const char* name = phase.name;
        const QByteArray& block = phase.block;
        reader.flood(block, ms);
        (void)PumpWait::wait(ms + 5000, [&] { return !reader.flooding(); });
        report(name);
        expectAGoodCommandAnswered(name);
    }

    // The Telnet module: endless prompts, then random bytes.
    const struct {
        const char* name;
        QByteArray block;
    } telnetFloods[] = {{"telnet prompts", repeated("Change Setup: ")},
                        {"telnet random bytes", randomBlock(2)}};
    for (const auto& phase : telnetFloods) {
        const char* name = phase.name;
        const QByteArray& block = phase.block;
        const int telnet = ListenOnLoopback(TelnetClient::kDefaultPort);
        ASSERT_GE(telnet, 0);
        std::atomic<bool> done = false;
        std::thread module([&] {
            const int fd = ::accept(telnet, nullptr, nullptr);
            if (fd >= 0) {
                FloodFor(fd, block, ms);
                ::close(fd);
            }
            done = true;
        });
        dm->telnet().client().setHost(QStringLiteral("127.0.0.1"));
        EXPECT_TRUE(dm->telnet().client().connectAndWait(2000));
        (void)PumpWait::wait(ms + 5000, [&] { return done.load(); });
        module.join();
        ::close(telnet);
        (void)PumpWait::wait(1000, [&] { return !dm->telnet().client().isConnected(); });
        report(name);
        expectAGoodCommandAnswered(name);
    }

    // A reader on our TCP server sending junk lines.
    dm->servers().SetServerAddress(QHostAddress::LocalHost);
    ASSERT_TRUE(dm->servers().SetTcpServerActive(true));
    {
        std::atomic<bool> done = false;
        std::thread peer([&] {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in a = LoopbackAddress(ReaderServers::kServerPort);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
                FloodFor(fd, randomBlock(3), ms);
            ::close(fd);
            done = true;
        });
        (void)PumpWait::wait(ms + 5000, [&] { return done.load(); });
        peer.join();
        (void)PumpWait::wait(2000, [&] { return dm->servers().TcpServerConnectionCount() == 0; });
        report("server junk");
        expectAGoodCommandAnswered("server junk");
    }
    (void)dm->servers().SetTcpServerActive(false);

    // What the floods left behind goes back once they are over.
    (void)PumpWait::wait(1000);
    watch.stop();
    report("the end");
    EXPECT_LT(mostKb, 2 * startKb);
    EXPECT_LT(longestWorkMs, 1000);   // CPU time: a ceiling against a starved loop, not a measurement
    EXPECT_LT(latest, TestMs(30000)); // wall clock: a ceiling against a hang only
}

} // namespace
