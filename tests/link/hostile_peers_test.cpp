// Hostile peers against the communication module: connection storms on the
// TCP server, floods of lines, readers streaming junk. The peers run on a
// thread of their own with plain sockets, so they keep going while the module
// waits inside a greeting. Runs in a network namespace of its own.
#include "loop_turns.h"
#include "process_probes.h"
#include "test_module.h"
#include "test_time.h"

#include "platform/pump_wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

using Opt = ConsolePort::Option;
using platform::PumpWait;

bool waitFor(const std::function<bool()>& cond, int ms = 3000)
{
    return PumpWait::wait(ms, cond) == PumpWait::Result::Done;
}

// Growth of the resident memory that counts as bounded. The address
// sanitizer keeps freed memory aside for a while: more room under it.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kGrowthKb = 512 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr qint64 kGrowthKb = 512 * 1024;
#else
constexpr qint64 kGrowthKb = 64 * 1024;
#endif
#else
constexpr qint64 kGrowthKb = 64 * 1024;
#endif

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = LoopbackAddress(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Writes all of it unless `stop` is set first.
void writeAll(int fd, const QByteArray& bytes, const std::atomic<bool>& stop)
{
    qsizetype at = 0;
    while (at < bytes.size() && !stop) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        at += n;
    }
}

// What the console does when a reader connects: the synchronisation line,
// then a wait for the reply or the reply time-out.
void greetLikeTheConsole(TestModule& m)
{
    m.console.onGreeting = [&m] {
        m.replies.done = false;
        m.replies.timeout.start();
        if (m.dm->servers().serverLink().write(BuildFrame(Bytes({0x01, 0xE0, 0x00, 0x00, 0x00}))) >= 0)
            (void)PumpWait::wait(1250, [&m] { return m.replies.done; });
    };
}

// A normal reader connects: it is greeted at once, the module's thread
// working on nothing else meanwhile (its CPU time from the connection to the
// greeting, which a busy machine does not stretch), and its reply is
// queued. (It runs on a thread: the greeting waits for its reply.)
void expectANormalReaderIsAnswered(TestModule& m)
{
    const qsizetype queued = m.console.queue.size();
    const QByteArray reply = Reply(1, 0x18, {}, 0x90);
    std::atomic<bool> done = false;
    std::atomic<bool> connected = false;
    std::atomic<bool> greeted = false;
    QByteArray greeting;
    qint64 took = -1;
    std::thread reader([&] {
        QElapsedTimer clock;
        clock.start();
        const int fd = connectTo(ReaderServers::kServerPort);
        connected = true;
        // A ceiling against a hang only.
        while (fd >= 0 && !greeting.endsWith('\n') && clock.elapsed() < TestMs(30000)) {
            pollfd p{fd, POLLIN, 0};
            char c = 0;
            if (::poll(&p, 1, 100) > 0 && ::recv(fd, &c, 1, 0) == 1)
                greeting.append(c);
        }
        took = clock.elapsed();
        greeted = true;
        const std::atomic<bool> never = false;
        if (fd >= 0) {
            writeAll(fd, reply + "\n", never);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::close(fd);
        }
        done = true;
    });
    // The module's thread: its CPU time while the reader waited for its greeting.
    qint64 cpuAtConnection = -1;
    qint64 cpuAtGreeting = -1;
    (void)PumpWait::wait(TestMs(60000), [&] {
        if (cpuAtConnection < 0 && connected)
            cpuAtConnection = ThreadCpuNs();
        if (cpuAtGreeting < 0 && greeted)
            cpuAtGreeting = ThreadCpuNs();
        return done.load();
    });
    reader.join();
    EXPECT_EQ(greeting, BuildFrame(Bytes({0x01, 0xE0, 0x00, 0x00, 0x00})) + "\r\n");
    const qint64 workMs = (cpuAtGreeting - cpuAtConnection) / 1'000'000;
    EXPECT_LT(workMs, CpuBoundMs(1000)) << "greeted after " << took << " ms, " << workMs << " ms CPU";
    ASSERT_TRUE(waitFor([&] { return m.console.queue.size() == queued + 1; }, 1000));
    EXPECT_EQ(m.console.queue.back(), UnescapeFrame(reply));
    ASSERT_TRUE(waitFor([&] { return m.dm->servers().TcpServerConnectionCount() == 0; }));
}

// Runs the peer on its own thread while the module's thread keeps handling
// events; records the most connections the server held at once.
int runPeer(TestModule& m, const std::function<void(std::atomic<bool>&)>& peer)
{
    std::atomic<bool> done = false;
    std::thread t([&] {
        peer(done);
        done = true;
    });
    int most = 0;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout,
                     [&] { most = std::max(most, m.dm->servers().TcpServerConnectionCount()); });
    sample.start(5);
    (void)PumpWait::wait(120000, [&] { return done.load(); });
    t.join();
    return most;
}

class TcpServerStorm : public ::testing::Test
{
protected:
    TestModule m;

    void SetUp() override
    {
        m.console.options[Opt::ResynchroAuto] = false;
        greetLikeTheConsole(m);
        ASSERT_TRUE(m.dm->servers().SetTcpServerActive(true));
        expectANormalReaderIsAnswered(m);
    }
};

// 5,000 readers that connect and close at once. They come at about 1,000 a
// second: the same storm as 100 a second, with more of them overlapping.
TEST_F(TcpServerStorm, ConnectAndCloseStorm)
{
    const qint64 before = ResidentKb();
    int refusedConnects = 0;
    const int most = runPeer(m, [&](std::atomic<bool>&) {
        for (int i = 0; i < 5000; ++i) {
            const int fd = connectTo(ReaderServers::kServerPort);
            if (fd < 0)
                ++refusedConnects;
            else
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::microseconds(1000));
        }
    });
    EXPECT_EQ(refusedConnects, 0);
    EXPECT_LE(most, ReaderServers::kServerMaxConnections);
    ASSERT_TRUE(waitFor([&] { return m.dm->servers().TcpServerConnectionCount() == 0; }));
    EXPECT_TRUE(m.dm->servers().TcpServerActive());
    EXPECT_LT(ResidentKb() - before, kGrowthKb);
    expectANormalReaderIsAnswered(m);
}

TEST_F(TcpServerStorm, TwoHundredConnectionsAtOnce)
{
    const qint64 before = ResidentKb();
    int opened = 0;
    const int most = runPeer(m, [&](std::atomic<bool>&) {
        std::vector<int> fds;
        for (int i = 0; i < 200; ++i)
            if (const int fd = connectTo(ReaderServers::kServerPort); fd >= 0)
                fds.push_back(fd);
        opened = int(fds.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        for (int fd : fds)
            ::close(fd);
    });
    EXPECT_EQ(opened, 200);
    EXPECT_EQ(most, ReaderServers::kServerMaxConnections);
    EXPECT_EQ(
        m.console.log.filter(QString::fromUtf8(">tcp connexion refusée de 127.0.0.1 (32 connexions au plus)"))
            .size(),
        200 - ReaderServers::kServerMaxConnections);
    ASSERT_TRUE(waitFor([&] { return m.dm->servers().TcpServerConnectionCount() == 0; }, 5000));
    EXPECT_LT(ResidentKb() - before, kGrowthKb);
    expectANormalReaderIsAnswered(m);
}

TEST_F(TcpServerStorm, FourMebibytesOfStartByteLines)
{
    const qint64 before = ResidentKb();
    QByteArray lines;
    const QByteArray line = QByteArray(1023, char(0xFD)) + "\n";
    while (lines.size() < 4 * 1024 * 1024)
        lines += line;
    qsizetype longest = 0;
    qsizetype largestBuffer = 0;
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
        largestBuffer = std::max(largestBuffer, m.dm->RxBuffer().size());
        for (const QString& l : std::as_const(m.console.log))
            longest = std::max(longest, l.size());
        m.console.log.clear(); // only the line lengths matter here
    });
    watch.start(20);
    (void)runPeer(m, [&](std::atomic<bool>&) {
        const int fd = connectTo(ReaderServers::kServerPort);
        if (fd < 0)
            return;
        const std::atomic<bool> never = false;
        writeAll(fd, lines, never);
        ::close(fd);
    });
    ASSERT_TRUE(waitFor([&] { return m.dm->servers().TcpServerConnectionCount() == 0; }, 30000));
    watch.stop();
    EXPECT_LT(longestGap, 1000); // the event loop kept turning
    EXPECT_LE(largestBuffer, Tdm01::kMaxRxBuffer);
    EXPECT_LE(longest, 300);
    EXPECT_LT(ResidentKb() - before, kGrowthKb);
    expectANormalReaderIsAnswered(m);
}

// An IP reader streams junk at the console for 30 s: the event loop keeps
// running (other events get their turn between reads, a quit is honoured) and
// the buffer stays bounded.
class JunkStream : public ::testing::TestWithParam<const char*>
{
};

TEST_P(JunkStream, EventLoopStaysResponsive)
{
    const bool startBytes = QByteArray(GetParam()) == "FD";
    QByteArray block(64 * 1024, char(0xFD));
    if (!startBytes) {
        QRandomGenerator rng(31337);
        for (char& c : block)
            c = char(rng.bounded(256));
    }

    TestModule m;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in a = LoopbackAddress(Tdm01::kReaderTcpPort);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    std::atomic<bool> stop = false;
    std::atomic<qint64> sent = 0;
    std::thread module([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        while (!stop) {
            writeAll(fd, block, stop);
            sent += block.size();
        }
        ::close(fd);
    });

    m.dm->ConnectTcp(QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(waitFor([&] { return m.dm->TcpConnected(); }));

    const qint64 before = ResidentKb();
    LoopTurns turns(m.dm.get());
    QObject::connect(&m.dm->tcpLink(), &Link::bytesArrived, [&] { turns.read(); });
    qint64 longestGap = 0;
    qsizetype longest = 0;
    qsizetype largestBuffer = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
        largestBuffer = std::max(largestBuffer, m.dm->RxBuffer().size());
        for (const QString& l : std::as_const(m.console.log))
            longest = std::max(longest, l.size());
        m.console.log.clear();
    });
    tick.start(100);

    // A quit asked for at 30 s ends the loop (the ceiling only guards a hang).
    QEventLoop loop;
    QElapsedTimer running;
    running.start();
    QTimer::singleShot(30000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 quitTook = running.elapsed() - 30000;
    tick.stop();
    stop = true;
    m.dm->CloseTcp();
    module.join();
    ::close(listener);

    EXPECT_LT(quitTook, 10000);
    EXPECT_LT(longestGap, 10000);
    // Other events get their turn between the reads: a posted event waits
    // for a few reads at most (those already queued or announced).
    EXPECT_GT(turns.reads, 10);
    EXPECT_LE(turns.most, 4);
    EXPECT_GT(sent.load(), 10 * block.size()); // the stream really flowed
    EXPECT_LE(largestBuffer, Tdm01::kMaxRxBuffer);
    EXPECT_LE(longest, 300);
    EXPECT_LT(ResidentKb() - before, kGrowthKb);
}

INSTANTIATE_TEST_SUITE_P(Streams, JunkStream, ::testing::Values("FD", "random"));

// A reader floods the console (zeros, then whole frames) and is killed; the
// user then opens another reader's link ("Lect. IP", an event like a click)
// and sends a command: the good reader's reply ends the wait, never a frame
// of the flood. Eight runs.
TEST(FloodThenNewLink, AGoodReaderIsAnsweredAfterAFloodFromAnother)
{
    constexpr quint16 kGoodPort = Tdm01::kReaderTcpPort + 1;
    const QByteArray command = BuildFrame(Bytes({0x02, 0x15, 0x00, 0x00, 0x00}));
    const QByteArray good = Reply(2, 0x15, Bytes({0x55}), 0x91);
    QByteArray frames;
    while (frames.size() < 64 * 1024)
        frames += Reply(1, 0x15, {}, 0x90);
    const QByteArray zeros(64 * 1024, '\0');

    // Sends `block` for `ms`, never blocked by a reader that does not read.
    auto floodFor = [](int fd, const QByteArray& block, int ms) {
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < ms) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 50) > 0 &&
                ::send(fd, block.constData(), size_t(block.size()), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                errno != EAGAIN && errno != EINTR)
                return;
        }
    };

    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE(run);
        TestModule m;
        m.console.options[Opt::ResynchroAuto] = false;
        m.console.options[Opt::LogInOut] = false;
        m.pause->pumpDelays = true; // the real pause: it lets events in
        const int hostile = ListenOnLoopback(Tdm01::kReaderTcpPort);
        const int reader = ListenOnLoopback(kGoodPort);
        ASSERT_GE(hostile, 0);
        ASSERT_GE(reader, 0);
        std::atomic<bool> killed = false;
        std::thread flood([&] {
            const int fd = ::accept(hostile, nullptr, nullptr);
            if (fd >= 0) {
                floodFor(fd, zeros, 700);
                floodFor(fd, frames, 1300);
                ::close(fd);
            }
            killed = true;
        });
        std::thread answer([&] {
            pollfd l{reader, POLLIN, 0};
            if (::poll(&l, 1, 60000) <= 0)
                return;
            const int fd = ::accept(reader, nullptr, nullptr);
            QByteArray in;
            char buf[256];
            while (fd >= 0 && in.size() < command.size()) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 60000) <= 0)
                    break;
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                in.append(buf, n);
            }
            if (in == command)
                (void)::send(fd, good.constData(), size_t(good.size()), MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (fd >= 0)
                ::close(fd);
        });

        m.dm->ConnectTcp(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(waitFor([&] { return m.dm->TcpConnected(); }));
        // The user's action: once the flooding reader is gone, the link to the
        // good one and a command with its reply wait, as the runner does.
        bool acted = false;
        QList<ReplyFrame> answered;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (!killed || acted)
                return;
            acted = true;
            user.stop();
            m.dm->ConnectTcp(QStringLiteral("127.0.0.1"), kGoodPort);
            if (PumpWait::wait(10000, [&] { return m.dm->TcpConnected(); }) != PumpWait::Result::Done)
                return;
            m.replies.frames.clear();
            m.replies.done = false;
            m.replies.timeout.setInterval(10000); // a ceiling against a hang
            m.replies.timeout.start();
            (void)m.dm->tcpLink().write(command);
            (void)PumpWait::wait(-1, [&] { return m.replies.done; });
            answered = m.replies.frames;
        });
        user.start(20);
        EXPECT_TRUE(waitFor([&] { return acted && (!answered.isEmpty() || m.replies.done); }, 60000));
        ASSERT_EQ(answered.size(), 1);
        EXPECT_EQ(answered[0].data, UnescapeFrame(good));
        ASSERT_FALSE(m.console.queue.isEmpty());
        EXPECT_EQ(m.console.queue.back(), UnescapeFrame(good));
        m.dm->CloseTcp();
        flood.join();
        answer.join();
        ::close(hostile);
        ::close(reader);
    }
}

// A closed link's bytes are dropped, not worked through. A reader that sends
// a backlog and goes before the module has read any of it: the link closes
// at its next read, the backlog unread (from a reader on the TCP server the
// same). A link the module closes during a flood: nothing more is handed on.
TEST(FloodThenNewLink, AClosedLinksBacklogIsDroppedNotWorkedThrough)
{
    // Less than the system holds on its way, so that the reader's end
    // reaches the module behind it.
    constexpr int kBacklog = 48 * 1024;
    QByteArray frames;
    QByteArray lines;
    while (frames.size() < kBacklog) {
        frames += Reply(1, 0x15, {}, 0x90);
        lines += Reply(1, 0x15, {}, 0x90) + "\n";
    }
    auto sendThenClose = [](int fd, const QByteArray& bytes) {
        const std::atomic<bool> never = false;
        writeAll(fd, bytes, never);
        ::close(fd);
    };

    {
        SCOPED_TRACE("a reader gone with a backlog");
        TestModule m;
        m.console.options[Opt::ResynchroAuto] = false;
        const int listener = ListenOnLoopback(Tdm01::kReaderTcpPort);
        ASSERT_GE(listener, 0);
        std::atomic<int> peer = -1;
        std::thread accepting([&] { peer = ::accept(listener, nullptr, nullptr); });
        m.dm->ConnectTcp(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(waitFor([&] { return m.dm->TcpConnected() && peer >= 0; }));
        accepting.join();
        // The module does not run meanwhile: nothing of it is read yet.
        sendThenClose(peer, frames);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(waitFor([&] { return !m.dm->TcpConnected(); }));
        (void)PumpWait::wait(100);
        EXPECT_TRUE(m.console.queue.isEmpty()) << m.console.queue.size() << " of " << frames.size() / 6;
        ::close(listener);
    }
    {
        SCOPED_TRACE("a server reader gone with a backlog");
        TestModule m;
        m.console.options[Opt::ResynchroAuto] = false;
        m.dm->servers().SetServerAddress(QHostAddress::LocalHost);
        ASSERT_TRUE(m.dm->servers().SetTcpServerActive(true));
        const int fd = connectTo(ReaderServers::kServerPort);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(waitFor([&] { return m.dm->servers().TcpServerConnectionCount() == 1; }));
        const qsizetype greeted = m.console.queue.size();
        sendThenClose(fd, lines);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(waitFor([&] { return m.dm->servers().TcpServerConnectionCount() == 0; }));
        (void)PumpWait::wait(100);
        // At most the lines of the passes before its end was seen.
        EXPECT_LE(m.console.queue.size() - greeted, 128) << "of " << lines.size() / 7;
        (void)m.dm->servers().SetTcpServerActive(false);
    }
    {
        SCOPED_TRACE("a link closed during a flood");
        TestModule m;
        m.console.options[Opt::ResynchroAuto] = false;
        const int listener = ListenOnLoopback(Tdm01::kReaderTcpPort);
        ASSERT_GE(listener, 0);
        std::atomic<bool> stop = false;
        std::thread flood([&] {
            const int fd = ::accept(listener, nullptr, nullptr);
            while (fd >= 0 && !stop) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, 50) > 0 &&
                    ::send(fd, frames.constData(), size_t(frames.size()), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                    errno != EAGAIN && errno != EINTR)
                    break;
            }
            if (fd >= 0)
                ::close(fd);
        });
        m.dm->ConnectTcp(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(waitFor([&] { return m.console.queue.size() > 1000; }));
        const qsizetype before = m.console.queue.size();
        m.dm->CloseTcp();
        const qsizetype atClose = m.console.queue.size();
        EXPECT_TRUE(waitFor([&] { return !m.dm->TcpConnected(); }));
        (void)PumpWait::wait(100);
        EXPECT_EQ(atClose, before);
        EXPECT_EQ(m.console.queue.size(), before);
        stop = true;
        flood.join();
        ::close(listener);
    }
}

} // namespace
