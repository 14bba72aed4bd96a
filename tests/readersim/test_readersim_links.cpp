// The simulator over its real links (TCP, pty, UDP, control socket), driven
// with the console's codec. Runs in a network namespace of its own with
// 10.77.1.1/24 and 10.77.1.2/24 on lo (see CMakeLists).
#include "console_side.h"
#include "test_time.h"

#include "readersim/control_channel.h"
#include "readersim/pty_endpoint.h"
#include "readersim/server_client.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"
#include "readersim/udp_endpoint.h"

#include "link/frame_codec.h"
#include "platform/pump_wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace readersim;
using platform::PumpWait;
using readersim::testing::ConsoleSide;

namespace
{

// One wait limit for the whole file, also the client thread's own read limit below.
const int kWaitMs = TestMs(3000);

QByteArray bytes(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Pumps events until done holds or ms pass, and a timeout gives false.
bool waitFor(const std::function<bool()>& done, int ms = kWaitMs)
{
    return PumpWait::wait(ms, done) == PumpWait::Result::Done;
}

// A substring match over the engine's frame log, used to see that a frame reached a reader that
// sent nothing back.
bool logHas(const ReaderEngine& engine, const QString& text)
{
    for (const FrameLogEntry& e : engine.log())
        if (e.text.contains(text))
            return true;
    return false;
}

// A console on one byte-stream link: writes commands, gathers what comes back.
class StreamConsole
{
public:
    explicit StreamConsole(QIODevice* device) : device_(device)
    {
        // Every byte that arrives is gathered into raw, whether or not a reply is being awaited.
        QObject::connect(device, &QIODevice::readyRead, [this] { raw.append(device_->readAll()); });
    }

    std::optional<ConsoleSide::Reply> exchange(const QByteArray& wire)
    {
        device_->write(wire);
        return next();
    }
    // Hands whatever has arrived to side.receive and clears raw after each try; the result stays
    // empty if no reply is parsed within kWaitMs.
    std::optional<ConsoleSide::Reply> next()
    {
        std::optional<ConsoleSide::Reply> r;
        waitFor([&] {
            if (!raw.isEmpty()) {
                r = side.receive(raw);
                raw.clear();
            }
            return r.has_value();
        });
        return r;
    }

    ConsoleSide side;
    QByteArray raw;

private:
    QIODevice* device_;
};

class LinksTest : public ::testing::Test
{
protected:
    SimulatedReader* reader(quint8 number, bool scrambling = true)
    {
        ReaderConfig config;
        config.number = number;
        config.scrambling = scrambling;
        // 300 ms off the air on reboot, the figure RebootIsSilentForTheConfiguredTime measures
        // against.
        config.rebootMs = 300;
        return sim.addReader(config);
    }

    std::unique_ptr<QTcpSocket> connectTo(TcpEndpoint* tcp)
    {
        auto socket = std::make_unique<QTcpSocket>();
        // Every test passes port 0 to addTcp, so the endpoint's actual port is read back here.
        socket->connectToHost(QHostAddress::LocalHost, tcp->port());
        EXPECT_TRUE(waitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }));
        return socket;
    }

    Simulator sim;
};

TEST_F(LinksTest, ListingOfReader3OverTcp)
{
    SimulatedReader* r = reader(3);
    TcpEndpoint* tcp = sim.addTcp(r, QHostAddress::LocalHost, 0);
    ASSERT_TRUE(tcp);
    auto socket = connectTo(tcp);
    StreamConsole console(socket.get());
    const auto reply = console.exchange(console.side.command(0, 0x54, 0, 0));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->checksumOk);
    EXPECT_EQ(reply->reader, 3);
    EXPECT_EQ(reply->ins, 0x54);
    EXPECT_EQ(reply->status, 0x90);
    // 03 54 00 90 holds the same reader, instruction and status checked above, and the reply frame
    // must match it unescaped.
    EXPECT_EQ(reply->frame, UnescapeFrame(BuildFrame(bytes("03540090"))));
}

TEST_F(LinksTest, SynchronisedWriteAndScrambledPageOverTcp)
{
    SimulatedReader* r = reader(1);
    TcpEndpoint* tcp = sim.addTcp(r, QHostAddress::LocalHost, 0);
    ASSERT_TRUE(tcp);
    auto socket = connectTo(tcp);
    StreamConsole console(socket.get());
    auto reply = console.exchange(console.side.command(1, 0xE0, 0, 0));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 0x90);
    EXPECT_TRUE(reply->unscrambled);

    // Strike times 5 s and 3 s, then page 2 read back scrambled.
    reply = console.exchange(console.side.command(1, 0xA9, 0x01, 0, bytes("00050003")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 0x90);
    // Data written with P1 = 01 is expected in page 2.
    EXPECT_EQ(r->engine().page(2), bytes("00050003"));

    // Written by hand instead of through exchange, so the raw bytes can be examined.
    const QByteArray wire = console.side.command(1, 0x15, 2, 0);
    socket->write(wire);
    // Waits until at least 20 bytes have come, the size this reply is expected to reach.
    ASSERT_TRUE(waitFor([&] { return console.raw.size() >= 6 + 10 + 4; }));
    QByteArray frame = UnescapeFrame(console.raw);
    // Rebuilding the frame from its inner bytes must reproduce raw exactly, so raw holds one whole
    // frame and nothing more.
    ASSERT_TRUE(BuildFrame(frame.mid(1, frame.size() - 2)) == console.raw);
    // The reply is unscrambled with the counter one past side.counter, and the page data then sits
    // at bytes 4 to 7.
    ASSERT_TRUE(UnsecureReply(frame, static_cast<quint16>(console.side.counter + 1)));
    EXPECT_EQ(frame.mid(4, 4), bytes("00050003"));
}

TEST_F(LinksTest, PtyCarriesFramesBothWays)
{
    SimulatedReader* r = reader(5);
    PtyEndpoint* pty = sim.addPty(r);
    ASSERT_TRUE(pty);
    // The slave side of the pty is opened as an ordinary serial port.
    ASSERT_TRUE(pty->slavePath().startsWith(QStringLiteral("/dev/pts/")));
    QSerialPort port(pty->slavePath());
    port.setBaudRate(57600);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    StreamConsole console(&port);
    auto reply = console.exchange(console.side.command(0, 0x54, 0, 0));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->reader, 5);
    EXPECT_EQ(reply->status, 0x90);
    reply = console.exchange(console.side.command(5, 0xE0, 0, 0));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->unscrambled);
    reply = console.exchange(console.side.command(5, 0x15, 0, 0));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->unscrambled);
    // With the default config, page 0 comes back as the text Reader V 5.70.
    EXPECT_EQ(reply->data, QByteArray("Reader V 5.70"));
}

// A client that writes as soon as it is connected, before the simulator has
// accepted the connection, is answered like one that waits: a plain socket on
// a thread of its own (it writes while the simulator's loop has not run yet),
// and a socket of the same loop that writes from its connected signal (the
// console's way).
TEST_F(LinksTest, BytesWrittenRightAfterConnectAreAnswered)
{
    SimulatedReader* r = reader(3, false);
    TcpEndpoint* tcp = sim.addTcp(r, QHostAddress::LocalHost, 0);
    ASSERT_TRUE(tcp);
    const QByteArray listing = ConsoleSide().command(0, 0x54, 0, 0);
    const QByteArray good = BuildFrame(bytes("03540090"));
    // Four rounds write at once and one after 300 ms; each round tries a thread client and then an
    // event-loop client.
    for (const int waitMs : {0, 0, 0, 0, 300}) {
        SCOPED_TRACE(waitMs);
        std::atomic<bool> done = false;
        QByteArray got;
        // got is written only by this thread and read after join, which orders the two.
        std::thread client([&] {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(tcp->port());
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
                // A waitMs of 0 sends right after connect returns, while the main thread has not
                // pumped events yet.
                std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
                (void)::send(fd, listing.constData(), size_t(listing.size()), MSG_NOSIGNAL);
                QElapsedTimer clock;
                clock.start();
                // Reads until a whole reply frame has come or kWaitMs pass, with poll waiting at
                // most 50 ms per round.
                while (got.size() < good.size() && clock.elapsed() < kWaitMs) {
                    pollfd p{fd, POLLIN, 0};
                    char buf[64];
                    const ssize_t n = ::poll(&p, 1, 50) > 0 ? ::recv(fd, buf, sizeof buf, 0) : 0;
                    // A recv error, or 0 bytes when poll reported readable data, means the peer
                    // closed; a poll timeout leaves n at 0 and the loop goes on.
                    if (n < 0 || (n == 0 && (p.revents & POLLIN)))
                        break;
                    got.append(buf, n);
                }
            }
            ::close(fd);
            // Set last, after close, so the wait below ends only once the thread's work is done.
            done = true;
        });
        // The simulator's loop runs only once the bytes are on their way.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        (void)waitFor([&] { return done.load(); }, 2 * kWaitMs);
        client.join();
        EXPECT_EQ(got, good);

        QTcpSocket socket;
        QByteArray fromLoop;
        // Writes from the connected signal, on the same event loop as the simulator's accept.
        QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(listing); });
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { fromLoop += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, tcp->port());
        (void)waitFor([&] { return fromLoop.size() >= good.size(); });
        EXPECT_EQ(fromLoop, good);
    }
}

class UdpTest : public LinksTest
{
protected:
    // Any IPv4 address and a free port; the sender address of each answer is read later.
    void SetUp() override { ASSERT_TRUE(client.bind(QHostAddress::AnyIPv4, 0)); }

    // Drains pending datagrams until count have come or ms pass, and returns what it has, which
    // may be fewer than count.
    QList<QNetworkDatagram> collect(int count, int ms = kWaitMs)
    {
        QList<QNetworkDatagram> got;
        waitFor(
            [&] {
                while (client.hasPendingDatagrams())
                    got.append(client.receiveDatagram(2048));
                return got.size() >= count;
            },
            ms);
        return got;
    }

    QUdpSocket client;
};

TEST_F(UdpTest, DiscoveryAndTunnel)
{
    SimulatedReader* r = reader(7, false);
    UdpEndpoint* udp = sim.udp(QHostAddress::LocalHost, 0);
    ASSERT_TRUE(udp);
    ASSERT_TRUE(udp->addModule(r));
    const QByteArray mac = r->engine().mac();

    // The answer to 000000F6 starts 000000F7 and carries the module's MAC at bytes 24 to 29.
    client.writeDatagram(bytes("000000F6"), QHostAddress::LocalHost, udp->port());
    auto got = collect(1);
    ASSERT_EQ(got.size(), 1);
    const QByteArray discovery = got[0].data();
    ASSERT_GE(discovery.size(), 30);
    EXPECT_EQ(discovery.left(4), bytes("000000F7"));
    EXPECT_EQ(discovery.mid(24, 6), mac);

    // Clear tunnel frames travel unescaped: this one carries an FF data byte.
    const QByteArray frame = bytes("FD07A9080002FF10");
    QByteArray clearFrame = frame;
    // The checksum covers the frame without its first byte and is appended as a single byte.
    clearFrame.append(static_cast<char>(FrameChecksum(frame.mid(1))));
    // A tunnel datagram is 000000F8, the 6-byte MAC and the frame; the answer mirrors it with
    // 000000F9, the MAC at bytes 4 to 9 and the reply frame from byte 10.
    client.writeDatagram(bytes("000000F8") + mac + clearFrame, QHostAddress::LocalHost, udp->port());
    got = collect(1);
    ASSERT_EQ(got.size(), 1);
    const QByteArray tunnel = got[0].data();
    EXPECT_EQ(tunnel.left(4), bytes("000000F9"));
    EXPECT_EQ(tunnel.mid(4, 6), mac);
    EXPECT_EQ(tunnel.mid(10), BuildFrame(bytes("07A90090")));
    // The FF data byte lands in page 8 as it was sent.
    EXPECT_EQ(r->engine().page(8), bytes("FF10"));

    // Another module's MAC: no answer.
    client.writeDatagram(bytes("000000F8") + bytes("00204A999999") + clearFrame, QHostAddress::LocalHost,
                         udp->port());
    // The stray datagram is counted in ignored(), and a 50 ms collect shows nothing came back.
    ASSERT_TRUE(waitFor([&] { return udp->ignored().size() == 1; }));
    EXPECT_TRUE(collect(1, 50).isEmpty());
}

TEST_F(UdpTest, ScrambledTunnelFrames)
{
    SimulatedReader* r = reader(1);
    UdpEndpoint* udp = sim.udp(QHostAddress::LocalHost, 0);
    ASSERT_TRUE(udp && udp->addModule(r));
    const QByteArray mac = r->engine().mac();
    // One ConsoleSide carries its state from the 0xE0 exchange into the page read that follows.
    ConsoleSide side;
    for (const QByteArray& wire : {side.command(1, 0xE0, 0, 0), side.command(1, 0x15, 3, 0)}) {
        client.writeDatagram(bytes("000000F8") + mac + wire, QHostAddress::LocalHost, udp->port());
        const auto got = collect(1);
        ASSERT_EQ(got.size(), 1);
        // The reply frame starts after the 4-byte header and the 6-byte MAC.
        const auto reply = side.receive(got[0].data().mid(10));
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->checksumOk);
        EXPECT_TRUE(reply->unscrambled);
        EXPECT_EQ(reply->status, 0x90);
    }
}

TEST_F(UdpTest, BroadcastDiscoveryFindsEachModuleAtItsAddress)
{
    UdpEndpoint* udp = sim.udp(QHostAddress::AnyIPv4, 0);
    ASSERT_TRUE(udp);
    SimulatedReader* a = reader(1);
    SimulatedReader* b = reader(2);
    ASSERT_TRUE(udp->addModule(a, {}, QHostAddress(QStringLiteral("10.77.1.1"))));
    ASSERT_TRUE(udp->addModule(b, {}, QHostAddress(QStringLiteral("10.77.1.2"))));
    // Sent to the subnet broadcast so both modules get the one request.
    client.writeDatagram(bytes("000000F6"), QHostAddress(QStringLiteral("10.77.1.255")), udp->port());
    const auto got = collect(2);
    ASSERT_EQ(got.size(), 2);
    QMap<QString, QByteArray> found;
    for (const auto& d : got)
        found.insert(d.senderAddress().toString(), d.data().mid(24, 6));
    EXPECT_EQ(found.value(QStringLiteral("10.77.1.1")), a->engine().mac());
    EXPECT_EQ(found.value(QStringLiteral("10.77.1.2")), b->engine().mac());
}

TEST_F(LinksTest, FirmwareRecordsComeBackFromTheDump)
{
    SimulatedReader* r = reader(1);
    TcpEndpoint* tcp = sim.addTcp(r, QHostAddress::LocalHost, 0);
    ASSERT_TRUE(tcp);
    auto socket = connectTo(tcp);
    StreamConsole console(socket.get());
    // The records sent after 0x35 and 0xE0 are what firmware 1 lists.
    auto reply = console.exchange(console.side.command(1, 0x35, 0, 0));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 0x90);
    reply = console.exchange(console.side.command(1, 0xE0, 0, 0));
    ASSERT_TRUE(reply && reply->unscrambled);

    const QList<QPair<quint8, QByteArray>> records = {
        {0xD0, bytes("4C6F6164FAFBFCFD")},
        {0xD0, QByteArray(240, '\x11')},
        {0xD1, bytes("A5A5")},
    };
    QStringList expected;
    for (const auto& [ins, data] : records) {
        reply = console.exchange(console.side.command(1, ins, 0, 0, data));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 0x90);
        // Each record is listed as its instruction in hex, a space and its data in colon hex, in
        // the order sent.
        expected.append(BytesToHex(QByteArray(1, static_cast<char>(ins))) + QLatin1Char(' ') +
                        BytesToColonHex(data));
    }
    // The listing ends with these two lines.
    expected << QStringLiteral("activated yes") << QStringLiteral("ok");
    EXPECT_EQ(sim.control()->execute(QStringLiteral("firmware 1")), expected);
}

TEST_F(LinksTest, RebootIsSilentForTheConfiguredTime)
{
    SimulatedReader* r = reader(1);
    TcpEndpoint* tcp = sim.addTcp(r, QHostAddress::LocalHost, 0);
    ASSERT_TRUE(tcp);
    auto socket = connectTo(tcp);
    StreamConsole console(socket.get());
    // Expected to fire twice: false as the reader goes down, true as it comes back.
    QSignalSpy availability(r, &SimulatedReader::availabilityChanged);
    // Counted from before the reboot is asked: the reader goes silent when
    // it answers, before the answer gets here.
    QElapsedTimer since;
    since.start();
    auto reply = console.exchange(console.side.command(1, 0x01, 0, 0));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 0x90);

    // Written while the reader is down: the log must show it ignored and no byte may come back.
    socket->write(console.side.command(0, 0x54, 0, 0));
    ASSERT_TRUE(waitFor([&] { return logHas(r->engine(), QStringLiteral("ignored: reader down")); }));
    ASSERT_TRUE(waitFor([&] { return availability.size() >= 2; }));
    EXPECT_EQ(availability[0][0].toBool(), false);
    EXPECT_EQ(availability[1][0].toBool(), true);
    // At least 290 ms, just under the 300 ms rebootMs, and below the 5000 ms bound.
    EXPECT_GE(since.elapsed(), 290);
    EXPECT_LT(since.elapsed(), TestMs(5000));
    EXPECT_TRUE(console.raw.isEmpty());

    reply = console.exchange(console.side.command(0, 0x54, 0, 0));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 0x90);
    // hasSession is expected false once the reader is back.
    EXPECT_FALSE(r->engine().hasSession());
}

// Every fault of the control channel, asked through its socket and seen on the wire.
TEST_F(LinksTest, ControlChannelFaultsShowOnTheWire)
{
    SimulatedReader* r = reader(1, false);
    TcpEndpoint* tcp = sim.addTcp(r, QHostAddress::LocalHost, 0);
    ASSERT_TRUE(tcp);
    ASSERT_TRUE(sim.control()->listen(QHostAddress::LocalHost, 0));
    QTcpSocket control;
    control.connectToHost(QHostAddress::LocalHost, sim.control()->port());
    // Sends one control line and gathers trimmed answer lines until one reads ok or starts with
    // error, which ends every answer checked here.
    auto command = [&](const QString& line) {
        control.write(line.toUtf8() + '\n');
        QStringList answer;
        waitFor([&] {
            while (control.canReadLine())
                answer.append(QString::fromUtf8(control.readLine()).trimmed());
            return !answer.isEmpty() &&
                   (answer.last() == QLatin1String("ok") || answer.last().startsWith(QLatin1String("error")));
        });
        return answer;
    };
    ASSERT_TRUE(waitFor([&] { return control.state() == QAbstractSocket::ConnectedState; }));
    auto socket = connectTo(tcp);
    StreamConsole console(socket.get());
    const QByteArray listing = console.side.command(0, 0x54, 0, 0);
    const QByteArray good = BuildFrame(bytes("01540090"));

    struct Case {
        const char* control;
        QByteArray expected; // raw bytes on the wire after one listing
    };
    const Case cases[] = {
        {"corrupt 1 checksum", BuildFrame(bytes("01540090")).left(5) + QByteArray(1, char(good.back() + 1))},
        {"corrupt 1 cut", good.left(good.size() - 2)},
        {"corrupt 1 garbage", bytes("00421337") + good},
        {"corrupt 1 glued", good + good},
        {"status 1 54 62", BuildFrame(bytes("01540062"))},
    };
    // Each case is set on the control channel, after which a single listing must produce exactly
    // the expected bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        ASSERT_EQ(command(QString::fromLatin1(c.control)), QStringList{QStringLiteral("ok")});
        console.raw.clear();
        socket->write(listing);
        // The wait ends at the expected length, and the exact compare then also catches any extra
        // bytes that came by then.
        ASSERT_TRUE(waitFor([&] { return console.raw.size() >= c.expected.size(); }));
        EXPECT_EQ(console.raw, c.expected);
    }

    // Silence: the first listing gets nothing, the second its reply alone.
    ASSERT_EQ(command(QStringLiteral("silence 1 1")), QStringList{QStringLiteral("ok")});
    console.raw.clear();
    socket->write(listing);
    // The silenced log entry marks the swallowed listing before the second one is written.
    ASSERT_TRUE(waitFor([&] { return logHas(r->engine(), QStringLiteral("silenced")); }));
    socket->write(listing);
    ASSERT_TRUE(waitFor([&] { return console.raw.size() >= good.size(); }));
    EXPECT_EQ(console.raw, good);

    // An unsolicited frame with data.
    console.raw.clear();
    ASSERT_EQ(command(QStringLiteral("event 1 1B :31:32")), QStringList{QStringLiteral("ok")});
    ASSERT_TRUE(waitFor([&] { return !console.raw.isEmpty(); }));
    // The data :31:32 shows up as 02 31 32 between instruction 1B and status 90.
    EXPECT_EQ(console.raw, BuildFrame(bytes("011B02313290")));

    // Junk: start bytes by default, or the same random bytes for the same count.
    for (const auto& [line, first] : std::initializer_list<std::pair<const char*, int>>{
             {"junk 1 300", 0xFD}, {"junk 1 300 random", -1}}) {
        SCOPED_TRACE(line);
        console.raw.clear();
        ASSERT_EQ(command(QString::fromLatin1(line)), QStringList{QStringLiteral("ok")});
        // Exactly 300 bytes arrive; default junk is all 0xFD, while the random kind must not be.
        ASSERT_TRUE(waitFor([&] { return console.raw.size() >= 300; }));
        EXPECT_EQ(console.raw.size(), 300);
        if (first >= 0)
            EXPECT_EQ(console.raw, QByteArray(300, char(first)));
        else
            EXPECT_NE(console.raw.count(char(0xFD)), 300);
    }
    // A count of 0 or 2000000, an unknown mode word and a non-number are each answered with an
    // error.
    for (const char* bad : {"junk 1 0", "junk 1 2000000", "junk 1 10 zeros", "junk 1 many"})
        EXPECT_TRUE(command(QString::fromLatin1(bad)).last().startsWith(QLatin1String("error"))) << bad;

    // Down: no answer; up: answered again.
    ASSERT_EQ(command(QStringLiteral("down 1")), QStringList{QStringLiteral("ok")});
    // Cleared so the ignored entry found next comes from this listing.
    r->engine().clearLog();
    console.raw.clear();
    socket->write(listing);
    ASSERT_TRUE(waitFor([&] { return logHas(r->engine(), QStringLiteral("ignored: reader down")); }));
    ASSERT_EQ(command(QStringLiteral("up 1")), QStringList{QStringLiteral("ok")});
    socket->write(listing);
    ASSERT_TRUE(waitFor([&] { return console.raw.size() >= good.size(); }));
    EXPECT_EQ(console.raw, good);

    // The frame log, decoded, with times.
    const QStringList log = command(QStringLiteral("log 1"));
    // The log shows incoming frames unescaped and outgoing ones as written, each in colon hex.
    EXPECT_TRUE(log.filter(QStringLiteral(" in ") + BytesToColonHex(UnescapeFrame(listing))).size() >= 1);
    EXPECT_TRUE(log.filter(QStringLiteral(" out ") + BytesToColonHex(good)).size() >= 1);

    // Scrambling switched on: a page read without a session is refused.
    ASSERT_EQ(command(QStringLiteral("scrambling 1 on")), QStringList{QStringLiteral("ok")});
    console.raw.clear();
    socket->write(console.side.command(1, 0x15, 0, 0));
    ASSERT_TRUE(waitFor([&] { return console.raw.size() >= 6; }));
    // Without a session the page read gets status 53.
    EXPECT_EQ(console.raw, BuildFrame(bytes("01150053")));

    // Refused input never reaches a reader.
    EXPECT_TRUE(command(QStringLiteral("status 1 5 zz")).last().startsWith(QLatin1String("error")));
    // There is no reader 9 here, and a firmware name holding ../ draws an error too.
    EXPECT_TRUE(command(QStringLiteral("silence 9 1")).last().startsWith(QLatin1String("error")));
    EXPECT_TRUE(
        command(QStringLiteral("firmware ../../etc/passwd")).last().startsWith(QLatin1String("error")));
}

} // namespace

// The console's TCP server sends one frame per line; a frame may hold the
// byte 0x0A, which must not cut it.
TEST(ServerClientLines, LineFeedInsideAFrameIsData)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    Simulator sim;
    // The client wraps a new reader of the simulator and dials the test's server, which plays the
    // console.
    ServerClient client(sim.addReader(ReaderConfig{}));
    client.connectTo(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> console(server.nextPendingConnection());
    ASSERT_TRUE(waitFor([&] { return client.isConnected(); }));

    // Each frame holds 0x0A as reader number, P2, data or filler; the text line holds none.
    const QList<QByteArray> frames = {
        BuildFrame(bytes("0A15000000")),                        // reader number 10
        BuildFrame(bytes("0115000A00")),                        // a line feed as P2
        BuildFrame(bytes("01E0000004") + bytes("0A0A0A0A")),    // line feeds as data
        BuildFrame(bytes("01F4000020") + QByteArray(20, '\n')), // short of its P3, right checksum
        QByteArray("text line"),
    };
    QByteArray wire;
    for (const QByteArray& f : frames)
        wire += f + "\r\n";
    // In pieces, so a frame's line feed can also end a read.
    for (qsizetype i = 0; i < wire.size(); i += 5) {
        console->write(wire.mid(i, 5));
        console->flush();
        // A wait that never succeeds just pumps events for 2 ms between pieces.
        PumpWait::wait(2, [] { return false; });
    }
    ASSERT_TRUE(waitFor([&] { return client.lines().size() >= frames.size(); })) << client.lines().size();
    // Each frame comes back whole with its 0x0A bytes kept, the one short of its P3 included.
    EXPECT_EQ(client.lines(), frames);
}
