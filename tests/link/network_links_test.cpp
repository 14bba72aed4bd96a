// TCP client, TCP and UDP servers and Telnet client against loopback peers.
// Runs in a network namespace of its own.
#include "loop_turns.h"
#include "raw_pty.h"
#include "test_module.h"
#include "test_time.h"

#include "link/tcp_link.h"
#include "link/telnet_client.h"
#include "platform/pump_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

namespace
{

using Opt = ConsolePort::Option;
using platform::PumpWait;

bool waitFor(const std::function<bool()>& cond, int ms = 3000)
{
    return PumpWait::wait(ms, cond) == PumpWait::Result::Done;
}

// The serial-to-Ethernet module's transparent port, as a plain listener.
class TcpClient : public ::testing::Test
{
protected:
    TestModule m;
    QTcpServer module;
    QTcpSocket* peer = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(module.listen(QHostAddress::LocalHost, Tdm01::kReaderTcpPort));
        QObject::connect(&module, &QTcpServer::newConnection,
                         [this] { peer = module.nextPendingConnection(); });
    }
};

TEST_F(TcpClient, ConnectExchangeClose)
{
    m.dm->ConnectTcp("127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return m.dm->TcpConnected() && peer; }));
    EXPECT_EQ(m.dm->tcpLink().stateNumber(), 5);
    EXPECT_EQ(m.dm->tcpLink().lastError(), 0);
    EXPECT_TRUE(m.console.log.contains("Socket on 127.0.0.1 connected"));
    EXPECT_TRUE(m.console.leds[Tdm01::Indicator::IpLink].on);
    EXPECT_EQ(m.console.leds[Tdm01::Indicator::IpLink].hint, "Socket on 127.0.0.1 connected");
    EXPECT_FALSE(m.dm->pingWatch().timer().isActive()); // "Pings" unchecked
    EXPECT_EQ(m.dm->tcpLink().socket().socketOption(QAbstractSocket::KeepAliveOption).toInt(), 1);
    EXPECT_EQ(m.dm->tcpLink().socket().socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);

    const QByteArray command = BuildFrame(Bytes({0x01, 0x15, 0, 0, 0}));
    EXPECT_EQ(m.dm->tcpLink().write(command), command.size());
    ASSERT_TRUE(waitFor([&] { return peer->bytesAvailable() >= command.size(); }));
    EXPECT_EQ(peer->readAll(), command);

    m.console.options[Opt::ResynchroAuto] = false;
    const QByteArray reply = Reply(1, 0x15, Bytes({0x33}), 0x90);
    peer->write(reply.left(2));
    peer->flush();
    (void)PumpWait::wait(20);
    peer->write(reply.mid(2));
    peer->flush();
    ASSERT_TRUE(waitFor([&] { return !m.console.queue.isEmpty(); }));
    EXPECT_EQ(m.console.queue[0], UnescapeFrame(reply));

    peer->close();
    ASSERT_TRUE(waitFor([&] { return !m.console.leds[Tdm01::Indicator::IpLink].on; }));
    EXPECT_TRUE(m.console.log.contains("Socket closed"));
    EXPECT_EQ(m.console.leds[Tdm01::Indicator::IpLink].hint, "Socket on 127.0.0.1 closed");
    EXPECT_EQ(m.dm->tcpLink().write(command), -1);
}

// Writes larger than the system takes at once: what it leaves waits in the
// socket and goes after, and later writes queue behind it, all in order.
TEST_F(TcpClient, WritesBeyondTheSystemBufferArriveWholeAndInOrder)
{
    m.dm->ConnectTcp("127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return m.dm->TcpConnected() && peer; }));
    QByteArray big(16 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 / 5);
    const QByteArray tail = Bytes({0xFD, 0x01, 0x15});
    EXPECT_EQ(m.dm->tcpLink().write(big), big.size());
    EXPECT_GT(m.dm->tcpLink().socket().bytesToWrite(), 0); // the peer has not read yet
    EXPECT_EQ(m.dm->tcpLink().write(tail), tail.size());

    QByteArray got;
    ASSERT_TRUE(waitFor(
        [&] {
            got += peer->readAll();
            return got.size() >= big.size() + tail.size();
        },
        20000));
    EXPECT_EQ(got.size(), big.size() + tail.size());
    EXPECT_TRUE(got.first(big.size()) == big);
    EXPECT_EQ(got.sliced(big.size()), tail);
}

// Bytes left over from the connection before do not spoil the first reply;
// another link's partial frame stays its own.
TEST_F(TcpClient, ConnectingStartsWithAnEmptyBuffer)
{
    m.console.options[Opt::ResynchroAuto] = false;
    const QByteArray partial = Bytes({0xFD, 0x01, 0x15, 0x20, 0x01, 0x02});
    m.dm->ReceiveFrom(&m.dm->tcpLink(), partial);
    m.dm->ReceiveFrom(&m.dm->serialLink(), partial);
    m.dm->ConnectTcp("127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return m.dm->TcpConnected() && peer; }));
    EXPECT_TRUE(m.dm->RxBuffer(&m.dm->tcpLink()).isEmpty());
    EXPECT_EQ(m.dm->RxBuffer(&m.dm->serialLink()), partial);
    const QByteArray reply = Reply(1, 0x15, {}, 0x90);
    peer->write(reply);
    peer->flush();
    ASSERT_TRUE(waitFor([&] { return !m.console.queue.isEmpty(); }));
    EXPECT_EQ(m.console.queue[0], UnescapeFrame(reply));
}

TEST_F(TcpClient, PingWatchRunsWithPingsAndStopsOnClose)
{
    m.console.options[Opt::Pings] = true;
    m.pinger->answers = {1, 1, 1, 1, 1, 1, 1, 1};
    m.dm->pingWatch().setInterval(5);
    m.dm->ConnectTcp("127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return peer && m.dm->pingWatch().timer().isActive(); }));
    ASSERT_TRUE(waitFor([&] { return m.pinger->asked.size() >= 2; }));
    EXPECT_EQ(m.pinger->asked.front(), "127.0.0.1");
    peer->close();
    ASSERT_TRUE(waitFor([&] { return !m.dm->pingWatch().timer().isActive(); }));
}

TEST_F(TcpClient, DataWithAnErrorCodeIsOnlyLogged)
{
    m.dm->ConnectTcp("127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return m.dm->TcpConnected() && peer; }));
    // Hold the data event back to call it with an error code.
    QObject::disconnect(&m.dm->tcpLink().socket(), &QTcpSocket::readyRead, nullptr, nullptr);
    peer->write(Bytes({0xFD, 0x01, 0x02}));
    peer->flush();
    ASSERT_TRUE(waitFor([&] { return m.dm->tcpLink().socket().bytesAvailable() >= 3; }));
    m.dm->WSocket1DataAvailable(10053);
    EXPECT_EQ(m.console.log.back(), "- socks in [err10053] :FD:01:02");
    EXPECT_TRUE(m.dm->RxBuffer().isEmpty());
}

TEST(TcpClientFailure, RefusedConnectionIsLoggedAsSocketError)
{
    TestModule m;
    EXPECT_EQ(m.dm->tcpLink().stateNumber(), 8);
    m.dm->ConnectTcp("127.0.0.1", 10002);
    EXPECT_EQ(m.dm->tcpLink().stateNumber(), 3);
    ASSERT_TRUE(waitFor([&] { return m.console.log.contains(" * WSocket1Error"); }));
    EXPECT_FALSE(m.dm->TcpConnected());
    EXPECT_EQ(m.dm->tcpLink().stateNumber(), 8);
    EXPECT_EQ(m.dm->tcpLink().lastError(), ECONNREFUSED);
    // A new attempt keeps the last failure until it connects.
    m.dm->ConnectTcp("127.0.0.1", 10002);
    EXPECT_EQ(m.dm->tcpLink().lastError(), ECONNREFUSED);
}

// The socket's failures, each to its handler: a SOCKS proxy's, those of the
// socket's own background work, and the others.
TEST(TcpClientFailure, EachFailureKindGoesToItsHandler)
{
    using E = QAbstractSocket::SocketError;
    const struct {
        E error;
        QString line; // the start of the log line
    } cases[] = {
        {E::ProxyConnectionRefusedError,
         " * WSocket1SocksError " + QString::number(int(E::ProxyConnectionRefusedError)) + " : "},
        {E::ProxyProtocolError,
         " * WSocket1SocksError " + QString::number(int(E::ProxyProtocolError)) + " : "},
        {E::ProxyAuthenticationRequiredError,
         " * WSocket1SocksError " + QString::number(int(E::ProxyAuthenticationRequiredError)) + " : "},
        {E::SocketResourceError, " * WSocket1BgException "},
        {E::UnknownSocketError, " * WSocket1BgException "},
        {E::NetworkError, " * WSocket1Error"},
        {E::ConnectionRefusedError, " * WSocket1Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        TestModule m;
        emit m.dm->tcpLink().socket().errorOccurred(c.error);
        ASSERT_EQ(m.console.log.size(), 1);
        EXPECT_TRUE(m.console.log[0].startsWith(c.line)) << m.console.log[0].toStdString();
    }
    // The peer closing is no failure.
    TestModule m;
    emit m.dm->tcpLink().socket().errorOccurred(E::RemoteHostClosedError);
    EXPECT_TRUE(m.console.log.isEmpty());
}

// A SOCKS proxy that closes at once: its failure is logged with its code and
// text.
TEST(TcpClientFailure, SocksProxyFailureIsLogged)
{
    TestModule m;
    QTcpServer proxy;
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost));
    QObject::connect(&proxy, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = proxy.nextPendingConnection())
            s->abort();
    });
    m.dm->tcpLink().socket().setProxy(
        QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), proxy.serverPort()));
    m.dm->ConnectTcp("127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return !m.console.log.filter(" * WSocket1SocksError ").isEmpty(); }));
    const QString line = m.console.log.filter(" * WSocket1SocksError ").front();
    EXPECT_TRUE(line.startsWith(" * WSocket1SocksError " +
                                QString::number(int(QAbstractSocket::ProxyConnectionClosedError)) + " : "))
        << line.toStdString();
    EXPECT_GT(line.size(), QStringLiteral(" * WSocket1SocksError 99 : ").size());
    EXPECT_FALSE(m.dm->TcpConnected());
}

// A reader that connects to the console's TCP server.
class TcpServer : public ::testing::Test
{
protected:
    TestModule m;
    QTcpSocket reader;

    void SetUp() override
    {
        m.console.options[Opt::ResynchroAuto] = false;
        m.console.onGreeting = [this] {
            // What the console's server sender does: the synchronisation command as one line.
            EXPECT_TRUE(
                m.dm->servers().serverLink().write(BuildFrame(Bytes({0x01, 0xE0, 0x00, 0x00, 0x00}))) >= 0);
        };
        ASSERT_TRUE(m.dm->servers().SetTcpServerActive(true));
        reader.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
        ASSERT_TRUE(waitFor([&] { return m.dm->servers().ServerContext() != nullptr; }));
    }
    void send(const QByteArray& b)
    {
        reader.write(b);
        reader.flush();
    }
};

// The server's status changes are logged.
TEST_F(TcpServer, StatusChangesAreLogged)
{
    const QStringList listening = m.console.log.filter(">tcp status: Listening on ");
    ASSERT_EQ(listening.size(), 1);
    EXPECT_TRUE(listening[0].endsWith(":8889.")) << listening[0].toStdString();
    // A second server on the same port cannot listen: its status says why.
    TestModule other;
    EXPECT_FALSE(other.dm->servers().SetTcpServerActive(true));
    EXPECT_EQ(other.console.log.filter(">tcp status: ").size(), 1);
    EXPECT_TRUE(other.console.log.filter(">tcp status: Listening").isEmpty());
    ASSERT_TRUE(m.dm->servers().SetTcpServerActive(false));
    EXPECT_EQ(m.console.log.filter(">tcp status: Stopped.").size(), 1);
}

TEST_F(TcpServer, GreetingAndReplyLine)
{
    EXPECT_EQ(m.console.greetings, 1);
    EXPECT_TRUE(m.console.log.contains(">tcp connection from 127.0.0.1"));
    EXPECT_EQ(m.dm->servers().TcpServerConnectionCount(), 1);
    ASSERT_TRUE(waitFor([&] { return reader.canReadLine(); }));
    EXPECT_EQ(reader.readLine(), BuildFrame(Bytes({0x01, 0xE0, 0x00, 0x00, 0x00})) + "\r\n");

    const QByteArray reply = Reply(1, 0x18, Bytes({0x01}), 0x90);
    send(reply + "\r\n");
    ASSERT_TRUE(waitFor([&] { return !m.console.queue.isEmpty(); }));
    EXPECT_EQ(m.console.queue[0], UnescapeFrame(reply));
    EXPECT_TRUE(m.console.log.contains(">tcp execute from 127.0.0.1"));
    EXPECT_TRUE(m.replies.done);
}

// A server reader's event waits out its pause when the reader in use's reply
// comes on its own link: that reply names its reader, the server reader's
// event does not.
TEST_F(TcpServer, ALinksReplyDuringAServerLinesPauseNamesItsReader)
{
    ASSERT_TRUE(waitFor([&] { return reader.canReadLine(); }));
    (void)reader.readLine();
    send(Reply(1, 0xE0, {}, 0x90) + "\r\n");
    ASSERT_TRUE(waitFor([&] { return m.console.queue.size() == 1; }));
    QList<int> named;
    QObject::connect(m.dm.get(), &Tdm01::replyReaderNumber, [&](int n) { named.append(n); });
    const QByteArray linkReply = Reply(5, 0x15, Bytes({0x01}), 0x90);
    bool inPause = false;
    m.pause->onDelay = [&](int) {
        if (std::exchange(inPause, true))
            return;
        m.dm->ReceiveFrom(&m.dm->tcpLink(), linkReply);
    };
    send(Reply(2, 0x17, {}, 0x90) + "\r\n");
    ASSERT_TRUE(waitFor([&] { return m.console.queue.size() == 3; }));
    EXPECT_TRUE(inPause);
    EXPECT_EQ(named, QList<int>{5});
}

TEST_F(TcpServer, TwoLinesTogetherAreTwoChunks)
{
    m.console.options[Opt::LogDev2] = true;
    const QByteArray a = Reply(1, 0x15, Bytes({0x01}), 0x90);
    const QByteArray b = Reply(1, 0x16, Bytes({0x02}), 0x90);
    send(a + "\r\n" + b + "\n");
    ASSERT_TRUE(waitFor([&] { return m.console.queue.size() == 2; }));
    EXPECT_EQ(m.console.queue, (QList<QByteArray>{UnescapeFrame(a), UnescapeFrame(b)}));
    EXPECT_EQ(m.console.log.filter(" |"),
              (QStringList{" |" + BytesToColonHex(a) + "|", " |" + BytesToColonHex(b) + "|"}));
}

TEST_F(TcpServer, OverlongLineIsDroppedAndTheNextLineStillWorks)
{
    send(QByteArray(5000, 'x'));
    ASSERT_TRUE(waitFor([&] { return !m.console.log.filter(">tcp ligne trop longue").isEmpty(); }));
    const QByteArray good = Reply(1, 0x15, {}, 0x90);
    send(QByteArray(100, 'y') + "\n" + good + "\n");
    ASSERT_TRUE(waitFor([&] { return !m.console.queue.isEmpty(); }));
    EXPECT_EQ(m.console.queue, QList<QByteArray>{UnescapeFrame(good)});
    EXPECT_TRUE(
        m.console.log.filter("-erreur reception").isEmpty()); // the tail of the long line never got in
}

TEST_F(TcpServer, ReaderClosingRightAfterItsLineIsHandledSafely)
{
    // The receive routine's pause pumps events: the connection ends and goes
    // while its line is being handled.
    m.pause->pumpDelays = true;
    const QByteArray reply = Reply(1, 0x15, Bytes({0x01}), 0x90);
    send(reply + "\n" + reply + "\n");
    reader.disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return m.dm->servers().ServerContext() == nullptr; }));
    (void)PumpWait::wait(100);
    EXPECT_GE(m.console.queue.size(), 1);
    EXPECT_EQ(m.console.queue.value(0), UnescapeFrame(reply));
}

TEST_F(TcpServer, LongLineWithItsLineFeedIsDroppedWhole)
{
    const QByteArray good = Reply(1, 0x15, {}, 0x90);
    send(QByteArray(4200, 'z') + "\n" + good + "\n");
    ASSERT_TRUE(waitFor([&] { return !m.console.queue.isEmpty(); }));
    EXPECT_EQ(m.console.queue, QList<QByteArray>{UnescapeFrame(good)});
    EXPECT_FALSE(m.console.log.filter(">tcp ligne trop longue").isEmpty());
    EXPECT_TRUE(m.console.log.filter("-erreur reception").isEmpty());
}

TEST_F(TcpServer, DisconnectionClearsTheContextAndTheLastConnectionIsTheContext)
{
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
    ASSERT_TRUE(waitFor([&] { return m.console.greetings == 2; }));
    ASSERT_TRUE(waitFor([&] { return second.canReadLine(); })); // the greeting went to the last one
    EXPECT_EQ(m.dm->servers().TcpServerConnectionCount(), 2);

    second.disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return m.dm->servers().ServerContext() == nullptr; }));
    EXPECT_TRUE(m.console.log.contains(">tcp disconnection from 127.0.0.1"));
    EXPECT_FALSE(m.dm->servers().serverLink().write("x") >= 0);

    ASSERT_TRUE(m.dm->servers().SetTcpServerActive(false));
    EXPECT_FALSE(m.dm->servers().TcpServerActive());
    ASSERT_TRUE(waitFor([&] { return reader.state() == QAbstractSocket::UnconnectedState; }));
}

// The greeting takes nothing of what the reader link left in the receive
// buffer; the greeted reader's reply line is taken all the same.
TEST_F(TcpServer, AGreetingLeavesTheBufferAndItsReplyIsTaken)
{
    const QByteArray partial = Bytes({0xFD, 0x01, 0x15, 0x20, 0x01, 0x02});
    m.dm->ReceiveData(partial);
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
    ASSERT_TRUE(waitFor([&] { return m.console.greetings == 2; }));
    EXPECT_EQ(m.dm->RxBuffer(), partial);
    const QByteArray reply = Reply(1, 0x18, {}, 0x90);
    second.write(reply + "\n");
    ASSERT_TRUE(waitFor([&] { return !m.console.queue.isEmpty(); }));
    EXPECT_EQ(m.console.queue[0], UnescapeFrame(reply));
}

// A reader that connects while another one's greeting waits for its reply is
// greeted once that wait is over, not inside it; a reader that goes ends the
// wait for its reply. (The test acts from timers: a greeting's wait runs
// inside the test's own waits.)
TEST_F(TcpServer, GreetingsTakeTurnsAndAGoneReaderEndsItsWait)
{
    QTcpSocket a, b, c;
    const QByteArray reply = Reply(1, 0x18, {}, 0x90) + "\n";
    int depth = 0, deepest = 0;
    QList<QTcpSocket*> greeted;
    qsizetype greetedWhileWaiting = -1;
    QElapsedTimer sinceAbort;
    qint64 gapAfterAbort = -1;
    m.console.onGreeting = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        greeted.append(m.dm->servers().ServerContext());
        if (greeted.size() == 1) {
            // While a's greeting waits: b and c connect, then a goes.
            b.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
            c.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
            QTimer::singleShot(300, [&] {
                greetedWhileWaiting = greeted.size();
                sinceAbort.start();
                a.abort();
            });
        } else if (greeted.size() == 2) {
            gapAfterAbort = sinceAbort.elapsed();
        }
        QTcpSocket* peer = greeted.size() == 2 ? &b : &c;
        if (greeted.size() > 1)
            QTimer::singleShot(50, [peer, reply] {
                peer->write(reply);
                peer->flush();
            });
        m.replies.done = false;
        EXPECT_TRUE(m.dm->servers().serverLink().write(BuildFrame(Bytes({0x01, 0xE0, 0x00, 0x00, 0x00}))) >=
                    0);
        (void)PumpWait::wait(3000, [&] { return m.replies.done; });
        --depth;
    };
    a.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
    ASSERT_TRUE(waitFor([&] { return greeted.size() == 3 && depth == 0; }, 10000));
    EXPECT_EQ(greetedWhileWaiting, 1);
    EXPECT_GE(gapAfterAbort, 0);
    EXPECT_LT(gapAfterAbort, 1000);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(m.console.queue.size(), 2);
}

TEST(TcpServerSettings, ConnectionLimitSetting)
{
    QTemporaryDir dir;
    QSettings s(dir.filePath("c.conf"), QSettings::IniFormat);
    EXPECT_EQ(ReaderServers::ServerConnectionLimitFromSettings(s), 32);
    for (const auto& [text, expected] :
         std::initializer_list<std::pair<const char*, int>>{{"5", 5}, {"0", 32}, {"-3", 32}, {"lots", 32}}) {
        s.setValue("link/tcpServerMaxConnections", text);
        EXPECT_EQ(ReaderServers::ServerConnectionLimitFromSettings(s), expected) << text;
    }

    // The server takes the user's setting when it starts.
    QSettings().setValue("link/tcpServerMaxConnections", 2);
    TestModule m;
    ASSERT_TRUE(m.dm->servers().SetTcpServerActive(true));
    QSettings().remove("link/tcpServerMaxConnections");
    QTcpSocket c[3];
    for (QTcpSocket& k : c)
        k.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
    ASSERT_TRUE(waitFor([&] { return c[2].state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(m.dm->servers().TcpServerConnectionCount(), 2);
    EXPECT_EQ(
        m.console.log.filter(QString::fromUtf8(">tcp connexion refusée de 127.0.0.1 (2 connexions au plus)"))
            .size(),
        1);
    c[0].abort();
    ASSERT_TRUE(waitFor([&] { return m.dm->servers().TcpServerConnectionCount() == 1; }));
    QTcpSocket again;
    again.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
    ASSERT_TRUE(waitFor([&] { return m.dm->servers().TcpServerConnectionCount() == 2; }));
}

// The server is full of connections that never say a word: a reader that
// arrives takes the place of one silent beyond the bound, is greeted and
// answered; a connection that talks keeps its place.
TEST(TcpServerSettings, SilentConnectionsGiveTheirPlaceToANewReader)
{
    {
        QTemporaryDir dir;
        QSettings s(dir.filePath("c.conf"), QSettings::IniFormat);
        EXPECT_EQ(ReaderServers::ServerIdleLimitFromSettings(s), 60);
        for (const auto& [text, expected] : std::initializer_list<std::pair<const char*, int>>{
                 {"5", 5}, {"0", 60}, {"-3", 60}, {"lots", 60}}) {
            s.setValue("link/tcpServerIdleSeconds", text);
            EXPECT_EQ(ReaderServers::ServerIdleLimitFromSettings(s), expected) << text;
        }
    }

    constexpr int kIdleSeconds = 1;
    QSettings().setValue("link/tcpServerIdleSeconds", kIdleSeconds);
    TestModule m;
    m.console.options[Opt::ResynchroAuto] = false;
    const QByteArray greeting = BuildFrame(Bytes({0x01, 0xE0, 0x00, 0x00, 0x00}));
    // What the console does: the synchronisation command, then its reply's
    // wait, one second at most.
    m.console.onGreeting = [&] {
        m.replies.done = false;
        EXPECT_TRUE(m.dm->servers().serverLink().write(greeting) >= 0);
        (void)PumpWait::wait(1000, [&] { return m.replies.done; });
    };
    ASSERT_TRUE(m.dm->servers().SetTcpServerActive(true));
    QSettings().remove("link/tcpServerIdleSeconds");

    // One connection that talks, then 39 that never say a word. Each
    // greeting waits inside the one before, so the test acts from a timer.
    QTcpSocket talker;
    QTcpSocket reader;
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    talker.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
    for (int i = 0; i < 39; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
    }
    const QByteArray reply = Reply(1, 0x18, Bytes({0x07}), 0x90);
    QObject::connect(&reader, &QTcpSocket::readyRead, [&] {
        if (reader.canReadLine() && reader.peek(greeting.size()) == greeting) {
            reader.write(reply + "\n");
            reader.flush();
        }
    });
    QElapsedTimer held;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        const auto refused = std::count_if(silent.begin(), silent.end(), [](const auto& k) {
            return k->state() == QAbstractSocket::UnconnectedState;
        });
        if (!held.isValid()) {
            if (m.dm->servers().TcpServerConnectionCount() == ReaderServers::kServerMaxConnections &&
                refused == 40 - ReaderServers::kServerMaxConnections)
                held.start();
            return;
        }
        // Every connection held has been silent for the bound now. The
        // talker speaks just before the reader arrives.
        if (held.elapsed() <= kIdleSeconds * 1000 + 100)
            return;
        step.stop();
        talker.write(Reply(1, 0x18, {}, 0x90) + "\n");
        talker.flush();
        reader.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
    });
    step.start(20);
    // Once the reader's answer is in, the silent ones still there go, and
    // their greetings still waiting with them (the test ends sooner).
    QTimer tidy;
    QObject::connect(&tidy, &QTimer::timeout, [&] {
        if (!m.console.queue.contains(UnescapeFrame(reply)))
            return;
        tidy.stop();
        for (const auto& k : silent)
            k->abort();
    });
    tidy.start(20);
    ASSERT_TRUE(waitFor([&] { return m.console.queue.contains(UnescapeFrame(reply)); }, TestMs(20000)));
    EXPECT_EQ(reader.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(talker.state(), QAbstractSocket::ConnectedState);
    EXPECT_FALSE(
        m.console.log.filter(QStringLiteral(">tcp connexion silencieuse fermée : 127.0.0.1")).isEmpty());
}

// A server of `limit` places and an idle limit of `idleSeconds`, greeting as
// the console does: the synchronisation command, then its reply's wait, one
// second at most.
struct GreetingServer {
    TestModule m;
    const QByteArray greeting = BuildFrame(Bytes({0x01, 0xE0, 0x00, 0x00, 0x00}));

    GreetingServer(int limit, int idleSeconds)
    {
        m.console.options[Opt::ResynchroAuto] = false;
        m.console.onGreeting = [this] {
            m.replies.done = false;
            EXPECT_TRUE(m.dm->servers().serverLink().write(greeting) >= 0);
            (void)PumpWait::wait(1000, [this] { return m.replies.done; });
        };
        QSettings().setValue("link/tcpServerMaxConnections", limit);
        QSettings().setValue("link/tcpServerIdleSeconds", idleSeconds);
        const bool on = m.dm->servers().SetTcpServerActive(true);
        QSettings().remove("link/tcpServerMaxConnections");
        QSettings().remove("link/tcpServerIdleSeconds");
        EXPECT_TRUE(on);
    }
    // A reader's answer to its greeting, once it comes.
    void answerGreeting(QTcpSocket& reader, const QByteArray& reply)
    {
        QObject::connect(&reader, &QTcpSocket::readyRead, [this, &reader, reply] {
            if (reader.canReadLine() && reader.readLine().startsWith(greeting)) {
                reader.write(reply + "\n");
                reader.flush();
            }
        });
    }
    [[nodiscard]] qsizetype silentClosed() const
    {
        return m.console.log.filter(QStringLiteral(">tcp connexion silencieuse fermée : ")).size();
    }
};

// 40 peers each send something that is not a frame every 1.5 s: a zero
// byte, a line of junk, a line that starts as a frame but is none. That is
// not a reader talking. With the server full of them, a reader that comes
// once they have said nothing for the idle limit takes one place, is greeted
// at once (not after each of theirs) and answered; the other peers keep
// theirs.
class TricklingPeers : public ::testing::TestWithParam<std::pair<const char*, QByteArray>>
{
};

INSTANTIATE_TEST_SUITE_P(
    TcpServerSettings, TricklingPeers,
    ::testing::Values(std::pair{"zeroByte", QByteArray(1, '\0')}, std::pair{"junkLine", QByteArray("x\n")},
                      // the start byte, a length that fits, a wrong checksum
                      std::pair{"badFrameLine", QByteArray("\xFD\x01\x18\x00\x90\x00\n", 7)}),
    [](const auto& info) { return std::string(info.param.first); });

TEST_P(TricklingPeers, GiveAPlaceToAReader)
{
    const QByteArray said = GetParam().second;
    constexpr int kIdleSeconds = 3;
    GreetingServer server(ReaderServers::kServerMaxConnections, kIdleSeconds);
    std::vector<std::unique_ptr<QTcpSocket>> peers;
    for (int i = 0; i < 40; ++i) {
        peers.push_back(std::make_unique<QTcpSocket>());
        peers.back()->connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
    }
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        for (const auto& p : peers)
            if (p->state() == QAbstractSocket::ConnectedState) {
                p->write(said);
                p->flush();
            }
    });
    trickle.start(1500);
    const auto connected = [&] {
        return std::count_if(peers.begin(), peers.end(),
                             [](const auto& p) { return p->state() == QAbstractSocket::ConnectedState; });
    };
    QTcpSocket reader;
    const QByteArray reply = Reply(1, 0x18, Bytes({0x07}), 0x90);
    server.answerGreeting(reader, reply);
    // The greetings begun up to the reader's own, counted as its greeting
    // reaches it: the next one cannot begin before its answer.
    int greetingsToReaders = -1;
    QObject::connect(&reader, &QTcpSocket::readyRead, [&] {
        if (greetingsToReaders < 0)
            greetingsToReaders = server.m.console.greetings;
    });
    // Each greeting waits inside the one before: the test acts from a timer.
    // What holds the moment the reader's answer is in is kept; then the
    // peers go, and their greetings still waiting with them.
    QElapsedTimer held;
    bool readerCame = false;
    int greetingsBeforeReader = 0;
    struct {
        bool in = false;
        QAbstractSocket::SocketState reader = QAbstractSocket::UnconnectedState;
        qsizetype silentClosed = -1;
        int connections = -1;
        qsizetype peersConnected = -1;
    } answered;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        if (!held.isValid()) {
            if (server.m.dm->servers().TcpServerConnectionCount() == ReaderServers::kServerMaxConnections &&
                connected() == ReaderServers::kServerMaxConnections)
                held.start();
            return;
        }
        if (!readerCame) {
            if (held.elapsed() <= kIdleSeconds * 1000 + 200)
                return;
            readerCame = true;
            greetingsBeforeReader = server.m.console.greetings;
            reader.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
            return;
        }
        if (!server.m.console.queue.contains(UnescapeFrame(reply)))
            return;
        step.stop();
        answered = {true, reader.state(), server.silentClosed(),
                    server.m.dm->servers().TcpServerConnectionCount(), connected()};
        trickle.stop();
        for (const auto& p : peers)
            p->abort();
    });
    step.start(20);
    ASSERT_TRUE(waitFor([&] { return answered.in; }, TestMs(20000)))
        << server.m.console.log.join('\n').toStdString();
    EXPECT_EQ(answered.reader, QAbstractSocket::ConnectedState);
    EXPECT_EQ(answered.silentClosed, 1);
    EXPECT_EQ(answered.connections, ReaderServers::kServerMaxConnections);
    EXPECT_EQ(answered.peersConnected, ReaderServers::kServerMaxConnections - 1);
    // Greeted next: at most the greeting under way when it came, and one
    // begun while it connected, went before its own.
    EXPECT_GT(greetingsToReaders, greetingsBeforeReader);
    EXPECT_LE(greetingsToReaders, greetingsBeforeReader + 2);
}

// A reader greeted and answered, then quiet, beside peers that never said a
// word: when one place is needed, the peer silent longest gives it; the
// quiet reader keeps its connection.
TEST(TcpServerSettings, AQuietReaderKeepsItsPlaceWhenOnePlaceIsNeeded)
{
    constexpr int kIdleSeconds = 1;
    GreetingServer server(4, kIdleSeconds);
    std::vector<std::unique_ptr<QTcpSocket>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<QTcpSocket>());
        peers.back()->connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
        ASSERT_TRUE(waitFor([&] { return server.m.console.greetings == i + 1; }));
    }
    QTcpSocket quiet;
    const QByteArray quietReply = Reply(1, 0x18, Bytes({0x01}), 0x90);
    server.answerGreeting(quiet, quietReply);
    QTcpSocket next;
    const QByteArray nextReply = Reply(1, 0x18, Bytes({0x02}), 0x90);
    server.answerGreeting(next, nextReply);
    QElapsedTimer sinceAnswer;
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        if (quiet.state() == QAbstractSocket::UnconnectedState && !sinceAnswer.isValid()) {
            quiet.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
            return;
        }
        if (!sinceAnswer.isValid()) {
            if (server.m.console.queue.contains(UnescapeFrame(quietReply)))
                sinceAnswer.start();
            return;
        }
        // Everyone has been quiet for the limit now.
        if (sinceAnswer.elapsed() <= kIdleSeconds * 1000 + 200)
            return;
        step.stop();
        next.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
    });
    step.start(20);
    ASSERT_TRUE(
        waitFor([&] { return server.m.console.queue.contains(UnescapeFrame(nextReply)); }, TestMs(20000)))
        << server.m.console.log.join('\n').toStdString();
    EXPECT_EQ(server.silentClosed(), 1);
    EXPECT_EQ(quiet.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(waitFor([&] { return peers[0]->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(peers[1]->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(peers[2]->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(server.m.dm->servers().TcpServerConnectionCount(), 4);
}

TEST(TcpServerSettings, BindAddressSetting)
{
    QTemporaryDir dir;
    QSettings s(dir.filePath("c.conf"), QSettings::IniFormat);
    EXPECT_EQ(ReaderServers::ServerAddressFromSettings(s), QHostAddress(QHostAddress::Any));
    s.setValue("link/tcpServerAddress", "127.0.0.2");
    EXPECT_EQ(ReaderServers::ServerAddressFromSettings(s), QHostAddress("127.0.0.2"));
    s.setValue("link/tcpServerAddress", "not an address");
    EXPECT_EQ(ReaderServers::ServerAddressFromSettings(s), QHostAddress(QHostAddress::Any));

    // Bound to 127.0.0.2 only: 127.0.0.1 is refused.
    TestModule m;
    m.dm->servers().SetServerAddress(QHostAddress("127.0.0.2"));
    ASSERT_TRUE(m.dm->servers().SetTcpServerActive(true));
    QTcpSocket c;
    c.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
    EXPECT_FALSE(c.waitForConnected(1000));
    QTcpSocket ok;
    ok.connectToHost(QHostAddress("127.0.0.2"), ReaderServers::kServerPort);
    ASSERT_TRUE(waitFor([&] { return m.console.greetings == 1; }));
}

// Datagrams sent as fast as three threads can for two seconds: the event loop keeps
// turning (a timer is never late by much).
TEST(UdpServer, FloodDoesNotHoldTheEventLoop)
{
    TestModule m;
    ASSERT_TRUE(m.dm->servers().SetUdpServerActive(true));
    std::atomic<bool> stop = false;
    std::atomic<qint64> sent = 0;
    auto flood = [&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(ReaderServers::kServerPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const QByteArray d = Reply(1, 0x15, {}, 0x90);
        QElapsedTimer running; // ends by itself: a held event loop would not stop it
        running.start();
        while (!stop && running.elapsed() < 2000)
            if (::sendto(fd, d.constData(), size_t(d.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                         sizeof to) > 0)
                ++sent;
        ::close(fd);
    };
    // Three senders: more than the loop can read.
    std::thread floods[] = {std::thread(flood), std::thread(flood), std::thread(flood)};
    qint64 latest = 0;
    QElapsedTimer since;
    since.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { latest = std::max(latest, since.restart() - 10); });
    tick.start(10);
    (void)PumpWait::wait(2000);
    tick.stop();
    stop = true;
    for (std::thread& f : floods)
        f.join();
    EXPECT_GT(sent.load(), 10000);
    // A ceiling against a hang: the datagrams go a bounded number per pass.
    EXPECT_LT(latest, 5000);
    EXPECT_TRUE(m.console.queue.isEmpty());
}

TEST(UdpServer, DatagramsAreDiscarded)
{
    TestModule m;
    ASSERT_TRUE(m.dm->servers().SetUdpServerActive(true));
    EXPECT_TRUE(m.dm->servers().UdpServerActive());
    QUdpSocket s;
    const QByteArray reply = Reply(1, 0x15, {}, 0x90);
    s.writeDatagram(reply, QHostAddress::LocalHost, ReaderServers::kServerPort);
    (void)PumpWait::wait(100);
    EXPECT_FALSE(m.dm->servers().udpServer().hasPendingDatagrams());
    EXPECT_TRUE(m.console.queue.isEmpty());
    EXPECT_TRUE(m.dm->RxBuffer().isEmpty());
    ASSERT_TRUE(m.dm->servers().SetUdpServerActive(false));
    EXPECT_FALSE(m.dm->servers().UdpServerActive());
}

// The serial-to-Ethernet module's Telnet set-up port.
TEST(Telnet, NegotiationDataAndSessionEnd)
{
    TestModule m;
    QTcpServer module;
    ASSERT_TRUE(module.listen(QHostAddress::LocalHost, TelnetClient::kDefaultPort));
    QTcpSocket* peer = nullptr;
    QObject::connect(&module, &QTcpServer::newConnection, [&] { peer = module.nextPendingConnection(); });
    QByteArray received;
    QList<bool> telnetShown;
    int xportWaits = 0, addressChanges = 0;
    QObject::connect(&m.dm->telnet(), &TelnetSession::telnetDataArrived,
                     [&](const QByteArray& d) { received += d; });
    QObject::connect(&m.dm->telnet(), &TelnetSession::telnetSessionChanged,
                     [&](bool c) { telnetShown << c; });
    QObject::connect(&m.dm->telnet(), &TelnetSession::xportRebootWaited, [&] { ++xportWaits; });
    QObject::connect(&m.dm->telnet(), &TelnetSession::newReaderAddressDue, [&] { ++addressChanges; });
    m.dm->telnet().setXportWaitInterval(5);

    m.dm->telnet().client().setHost("127.0.0.1");
    ASSERT_TRUE(m.dm->telnet().client().connectAndWait(2000));
    ASSERT_TRUE(waitFor([&] { return peer != nullptr; }));
    EXPECT_EQ(m.console.rawLog.value(0), "2*Connected.");
    EXPECT_EQ(telnetShown, QList<bool>{true});

    // IAC DO TTYPE, IAC SB TTYPE SEND IAC SE, IAC WILL ECHO, IAC DO NAWS, then text.
    peer->write(Bytes({255, 253, 24, 255, 250, 24, 1, 255, 240, 255, 251, 1, 255, 253, 31}) + "Mode ? ");
    peer->flush();
    const QByteArray answer =
        Bytes({255, 251, 24, 255, 250, 24, 0}) + "dumb" + Bytes({255, 240, 255, 253, 1, 255, 252, 31});
    QByteArray got;
    ASSERT_TRUE(waitFor([&] {
        got += peer->readAll();
        return got.size() >= answer.size();
    }));
    EXPECT_EQ(got, answer);
    ASSERT_TRUE(waitFor([&] { return received == "Mode ? "; }));
    EXPECT_TRUE(m.console.rawLog.contains("#253"));

    m.dm->telnet().client().sendChar('M');
    ASSERT_TRUE(waitFor([&] { return peer->bytesAvailable() > 0; }));
    EXPECT_EQ(peer->readAll(), "M");

    // The module reboots: the session ends and the reboot wait starts.
    peer->close();
    ASSERT_TRUE(waitFor([&] { return xportWaits == 1; }));
    EXPECT_EQ(m.console.rawLog.last(), "4*Disconnected.");
    ASSERT_EQ(m.console.alerts.size(), 1);
    EXPECT_EQ(m.console.alerts[0].header, "Configuration xport");
    EXPECT_EQ(m.console.alerts[0].text, " Attente reboot xport . . .");
    EXPECT_EQ(m.console.alerts[0].colour, 0xBCEDBCu);
    EXPECT_EQ(m.console.alerts[0].seconds, 8);
    EXPECT_EQ(m.pause->delays, QList<int>{500});
    EXPECT_EQ(telnetShown, (QList<bool>{true, false}));
    EXPECT_EQ(m.console.status.last(), QString::fromUtf8("Telnet terminé, attente reboot xport..."));
    EXPECT_TRUE(m.console.log.contains("-ARX attente reboot xport..."));
    EXPECT_EQ(addressChanges, 1);
}

// A module that floods the set-up session and never reads what it is sent:
// the event loop keeps turning, each piece handed over is small.
TEST(Telnet, FloodsDoNotHoldTheEventLoop)
{
    QByteArray prompts;
    while (prompts.size() < 64 * 1024)
        prompts += "Your choice ? ";
    QByteArray random(64 * 1024, 0);
    QRandomGenerator rng(77);
    for (char& c : random)
        c = char(rng.bounded(256));
    const struct {
        const char* name;
        QByteArray block;
    } floods[] = {{"endless prompts", prompts}, {"random bytes", random}};
    for (const auto& f : floods) {
        SCOPED_TRACE(f.name);
        TestModule m;
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(TelnetClient::kDefaultPort);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(listener, 1), 0);
        std::atomic<qint64> sent = 0;
        std::atomic<bool> done = false;
        std::thread module([&] {
            const int fd = ::accept(listener, nullptr, nullptr);
            QElapsedTimer running; // ends by itself: a held event loop would not stop it
            running.start();
            while (fd >= 0 && running.elapsed() < 2000) {
                // Never blocked by a console that stopped reading.
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                const ssize_t n =
                    ::send(fd, f.block.constData(), size_t(f.block.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0 && errno != EINTR && errno != EAGAIN)
                    break;
                sent += std::max<ssize_t>(n, 0);
            }
            if (fd >= 0)
                ::close(fd);
            done = true;
        });
        qsizetype largest = 0;
        LoopTurns turns(m.dm.get());
        QObject::connect(&m.dm->telnet(), &TelnetSession::telnetDataArrived, [&](const QByteArray& d) {
            largest = std::max(largest, d.size());
            turns.read();
        });
        m.dm->telnet().client().setHost("127.0.0.1");
        ASSERT_TRUE(m.dm->telnet().client().connectAndWait(2000));
        qint64 latest = 0;
        QElapsedTimer since;
        since.start();
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            latest = std::max(latest, since.restart() - 10);
            m.console.log.clear();
            m.console.rawLog.clear();
        });
        tick.start(10);
        (void)PumpWait::wait(2500);
        // The module's thread ends once its 2 s are over, however late.
        EXPECT_TRUE(waitFor([&] { return done.load(); }, 60000));
        tick.stop();
        module.join();
        ::close(listener);
        EXPECT_GT(sent.load(), 1024 * 1024);
        // Other events get their turn between the pieces read (a posted event
        // waits for a few at most); the ceiling
        // on the timer's lateness only guards a hang.
        EXPECT_GT(turns.reads, 10);
        EXPECT_LE(turns.most, 4);
        EXPECT_LT(latest, 5000);
        EXPECT_LE(largest, TelnetClient::kReadPiece);
    }
}

TEST(Telnet, ConnectionRefused)
{
    TestModule m;
    QList<bool> telnetShown;
    QObject::connect(&m.dm->telnet(), &TelnetSession::telnetSessionChanged,
                     [&](bool c) { telnetShown << c; });
    m.dm->telnet().client().setHost("127.0.0.1");
    EXPECT_FALSE(m.dm->telnet().client().connectAndWait(2000));
    EXPECT_TRUE(telnetShown.isEmpty());
}

// A client deleted while connected says nothing more to those still
// listening: its socket goes with it, and what the socket says then reaches
// no one (a listener may be gone before the client).
TEST(ConnectedClients, SayNothingWhenDeleted)
{
    QTcpServer peerSide;
    ASSERT_TRUE(peerSide.listen(QHostAddress::LocalHost, 0));
    const struct {
        const char* name;
        std::function<QObject*(QObject& listener, int& said)> connected;
    } cases[] = {
        {"Telnet client",
         [&](QObject& listener, int& said) -> QObject* {
             auto* c = new TelnetClient;
             c->setHost(QStringLiteral("127.0.0.1"));
             c->setPort(peerSide.serverPort());
             QObject::connect(c, &TelnetClient::status, &listener, [&said] { ++said; });
             QObject::connect(c, &TelnetClient::error, &listener, [&said] { ++said; });
             if (!c->connectAndWait(TestMs(3000))) {
                 delete c;
                 return nullptr;
             }
             return c;
         }},
        {"TCP link",
         [&](QObject& listener, int& said) -> QObject* {
             auto* l = new TcpLink;
             l->setTarget(QStringLiteral("127.0.0.1"), peerSide.serverPort());
             QObject::connect(l, &Link::stateChanged, &listener, [&said] { ++said; });
             QObject::connect(l, &TcpLink::failed, &listener, [&said] { ++said; });
             if (!l->open() || !waitFor([l] { return l->isOpen(); })) {
                 delete l;
                 return nullptr;
             }
             return l;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QObject listener;
        int said = 0;
        QObject* client = c.connected(listener, said);
        ASSERT_NE(client, nullptr);
        ASSERT_TRUE(waitFor([&] { return peerSide.hasPendingConnections(); }));
        std::unique_ptr<QTcpSocket> peer(peerSide.nextPendingConnection());
        (void)PumpWait::wait(50);
        said = 0;
        delete client;
        EXPECT_EQ(said, 0);
        (void)PumpWait::wait(50);
        EXPECT_EQ(said, 0);
    }
}

// Each link the receive routine reads, with its peer: the serial port on a
// pseudo-terminal, the TCP client, a connection to our TCP server (a frame a
// line) and the USB reader.
enum class LinkKind { Serial, Tcp, Server, Usb };

class EveryLink : public ::testing::TestWithParam<LinkKind>
{
protected:
    TestModule m;
    int master = -1, slave = -1;
    QTcpServer module;
    QTcpSocket* peer = nullptr;
    QTcpSocket reader;

    void SetUp() override
    {
        m.console.options[Opt::ResynchroAuto] = false;
        switch (GetParam()) {
        case LinkKind::Serial: {
            QString path;
            ASSERT_TRUE(OpenRawPty(master, slave, path));
            ASSERT_TRUE(m.dm->OpenComPort(m.catalogue->addExtraPath(path)));
            break;
        }
        case LinkKind::Tcp:
            ASSERT_TRUE(module.listen(QHostAddress::LocalHost, Tdm01::kReaderTcpPort));
            QObject::connect(&module, &QTcpServer::newConnection,
                             [this] { peer = module.nextPendingConnection(); });
            m.dm->ConnectTcp("127.0.0.1");
            ASSERT_TRUE(waitFor([&] { return m.dm->TcpConnected() && peer; }));
            break;
        case LinkKind::Server:
            ASSERT_TRUE(m.dm->servers().SetTcpServerActive(true));
            reader.connectToHost(QHostAddress::LocalHost, ReaderServers::kServerPort);
            ASSERT_TRUE(waitFor([&] { return m.dm->servers().ServerContext() != nullptr; }));
            break;
        case LinkKind::Usb:
            m.dm->usbLink().setPath(QStringLiteral("/dev/hidraw1"));
            ASSERT_TRUE(m.dm->usbLink().open());
            break;
        }
    }
    void TearDown() override
    {
        m.dm->CloseComPort();
        for (int fd : {slave, master})
            if (fd >= 0)
                ::close(fd);
    }
    // The reader sends one frame on its side of the link.
    void send(const QByteArray& frame)
    {
        switch (GetParam()) {
        case LinkKind::Serial:
            ASSERT_EQ(::write(master, frame.constData(), size_t(frame.size())), frame.size());
            break;
        case LinkKind::Tcp:
            peer->write(frame);
            peer->flush();
            break;
        case LinkKind::Server:
            reader.write(frame + "\r\n");
            reader.flush();
            break;
        case LinkKind::Usb:
            m.hid->inject(frame + QByteArray(64 - frame.size(), char(0xFF)));
            break;
        }
    }
};

// A frame that comes while the frame before it waits out its pause (a few
// milliseconds behind it, or a command's reply clicked for meanwhile) is
// handed on in that pause, on every link: not held until more bytes come.
TEST_P(EveryLink, AFrameDuringThePauseOfTheOneBeforeIsHandledInThatPause)
{
    const QByteArray event = Reply(1, 0x17, {}, 0x90);
    const QByteArray reply = Reply(1, 0x64, {}, 0x90);
    bool paused = false;
    std::optional<PumpWait::Result> inThePause;
    m.pause->onDelay = [&](int) {
        if (paused)
            return;
        paused = true;
        send(reply);
        inThePause = PumpWait::wait(TestMs(2000), [&] { return m.console.queue.size() == 2; });
    };
    send(event);
    EXPECT_TRUE(waitFor([&] { return m.console.queue.size() == 2; }, TestMs(4000)));
    EXPECT_EQ(inThePause, PumpWait::Result::Done);
    EXPECT_EQ(m.console.queue, (QList<QByteArray>{UnescapeFrame(event), UnescapeFrame(reply)}));
}

std::string LinkName(const ::testing::TestParamInfo<LinkKind>& info)
{
    static const char* const names[] = {"Serial", "Tcp", "Server", "Usb"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Links, EveryLink,
                         ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Server, LinkKind::Usb),
                         LinkName);

// The Telnet set-up session: what the module says while a handler of its
// data pumps events is handed on in that handler's loop.
TEST(Telnet, TextDuringAHandlersLoopIsHandedOnInIt)
{
    TestModule m;
    QTcpServer module;
    ASSERT_TRUE(module.listen(QHostAddress::LocalHost, TelnetClient::kDefaultPort));
    QTcpSocket* peer = nullptr;
    QObject::connect(&module, &QTcpServer::newConnection, [&] { peer = module.nextPendingConnection(); });
    m.dm->telnet().client().setHost("127.0.0.1");
    ASSERT_TRUE(m.dm->telnet().client().connectAndWait(2000));
    ASSERT_TRUE(waitFor([&] { return peer != nullptr; }));
    QByteArray received;
    std::optional<PumpWait::Result> inTheLoop;
    QObject::connect(&m.dm->telnet(), &TelnetSession::telnetDataArrived, [&](const QByteArray& d) {
        received += d;
        if (inTheLoop)
            return;
        inTheLoop = PumpWait::Result::TimedOut;
        peer->write("Your choice ? ");
        peer->flush();
        inTheLoop = PumpWait::wait(TestMs(2000), [&] { return received.endsWith("Your choice ? "); });
    });
    peer->write("Mode ? ");
    peer->flush();
    EXPECT_TRUE(waitFor([&] { return received == "Mode ? Your choice ? "; }, TestMs(4000)));
    EXPECT_EQ(inTheLoop, PumpWait::Result::Done);
}

} // namespace
