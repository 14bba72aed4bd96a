// The module's serial, TCP and USB links talking to a simulated reader.
#include "test_module.h"

#include "platform/pump_wait.h"

#include "forwarding_hid.h"
#include "readersim/control_channel.h"
#include "readersim/pty_endpoint.h"
#include "readersim/server_client.h"
#include "readersim/simulated_hid_backend.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"

#include <gtest/gtest.h>

namespace
{

using platform::PumpWait;

// PumpWait::wait runs until cond holds or ms milliseconds pass; only a Done result counts as
// success. The default is 3 s.
bool waitFor(const std::function<bool()>& cond, int ms = 3000)
{
    return PumpWait::wait(ms, cond) == PumpWait::Result::Done;
}

// Each test gets a simulator with reader number 3 reachable over USB, then a fresh module. The
// module is held in a unique_ptr so the USB test can drop it and build its own.
class SimLinks : public ::testing::Test
{
protected:
    readersim::Simulator sim;
    readersim::SimulatedReader* reader = nullptr;
    std::unique_ptr<TestModule> m;

    void SetUp() override
    {
        readersim::ReaderConfig config;
        config.number = 3;
        config.usb = true;
        reader = sim.addReader(config);
        m = std::make_unique<TestModule>();
    }

    // Synchronises, then reads page 0, writing with `write`; checks the reply.
    void exchange(const std::function<void(const QByteArray&)>& write)
    {
        // The sync command is the sync instruction followed by three zero bytes. SecureCommand
        // rewrites it and moves the session counter to its new value. The module's reply counter
        // must take that value, or the sync reply would not check out.
        QByteArray sync;
        sync.append(char(kSyncInstruction)).append('\0').append('\0').append('\0');
        quint16 session = m->replies.counter;
        SecureCommand(sync, session);
        m->replies.counter = session;
        m->replies.done = false;
        // Reader byte 3 addresses the simulator's reader from the fixture.
        write(BuildFrame(QByteArray(1, char(3)) + sync));
        ASSERT_TRUE(waitFor([&] { return m->replies.done; }));
        ASSERT_EQ(m->console.queue.size(), 1);
        // A reply is laid out as FD, reader, instruction, length n, n data bytes, status and
        // checksum, so byte 2 is the instruction and byte 3 the data length.
        EXPECT_EQ(quint8(m->console.queue[0][2]), kSyncInstruction);
        EXPECT_EQ(m->replies.status, 0x90);

        m->replies.done = false;
        // Body 03 15 00 00 00 reads page 0 of reader 3. Its data must equal the engine's page 0,
        // and afterwards the module's counter must match the engine's session counter.
        write(BuildFrame(QByteArray::fromHex("0315000000")));
        ASSERT_TRUE(waitFor([&] { return m->replies.done; }));
        ASSERT_EQ(m->console.queue.size(), 2);
        const QByteArray reply = m->console.queue[1];
        EXPECT_EQ(reply.mid(4, quint8(reply[3])), reader->engine().page(0));
        EXPECT_EQ(m->replies.counter, reader->engine().sessionCounter());
        EXPECT_TRUE(m->console.log.filter("Erreur").isEmpty());
    }
};

TEST_F(SimLinks, TcpClient)
{
    // The simulated reader listens on localhost at the port the module uses for reader TCP links;
    // a null endpoint means it could not listen.
    readersim::TcpEndpoint* tcp = sim.addTcp(reader, QHostAddress::LocalHost, Tdm01::kReaderTcpPort);
    ASSERT_NE(tcp, nullptr);
    m->dm->ConnectTcp("127.0.0.1");
    // ConnectTcp does not finish the connection by itself, so the test waits for TcpConnected.
    ASSERT_TRUE(waitFor([&] { return m->dm->TcpConnected(); }));
    exchange([&](const QByteArray& w) { EXPECT_EQ(m->dm->tcpLink().write(w), w.size()); });

    // An event the reader sends by itself is queued as it comes.
    reader->sendEvent(0x5A, QByteArray::fromHex("0102"));
    ASSERT_TRUE(waitFor([&] { return m->console.queue.size() == 3; }));
    EXPECT_EQ(m->console.queue[2].mid(4, 2), QByteArray::fromHex("0102"));
}

// Junk from the reader (sent through the simulator's control channel) costs
// nothing once it has passed: the next commands get their replies, on the
// same connection or after a reconnection.
TEST_F(SimLinks, CommandsAfterJunkGetTheirReplies)
{
    readersim::TcpEndpoint* tcp = sim.addTcp(reader, QHostAddress::LocalHost, Tdm01::kReaderTcpPort);
    ASSERT_NE(tcp, nullptr);
    // Each case is a control command that makes the reader send junk, with or without a
    // reconnection before the next exchange. The last case leaves start bytes that never become a
    // frame.
    const struct {
        const char* command;
        bool reconnect;
    } cases[] = {
        {"junk 1 2000", false},       {"junk 1 2000", true}, {"junk 1 2000 random", false},
        {"junk 1 2000 random", true}, {"junk 1 3", false}, // a partial frame of start bytes that never ends
    };
    m->dm->ConnectTcp("127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return m->dm->TcpConnected(); }));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.reconnect ? ", reconnect" : ""));
        m->console.queue.clear();
        exchange([&](const QByteArray& w) { EXPECT_EQ(m->dm->tcpLink().write(w), w.size()); });
        // The control channel answers "ok" for an accepted command.
        EXPECT_EQ(sim.control()->execute(QString::fromLatin1(c.command)), QStringList{"ok"});
        (void)PumpWait::wait(200); // the junk arrives
        // A reconnection closes the link, waits until the module sees it down, and then connects
        // again.
        if (c.reconnect) {
            m->dm->CloseTcp();
            ASSERT_TRUE(waitFor([&] { return !m->dm->TcpConnected(); }));
            m->dm->ConnectTcp("127.0.0.1");
            ASSERT_TRUE(waitFor([&] { return m->dm->TcpConnected(); }));
        }
        m->console.queue.clear();
        exchange([&](const QByteArray& w) { EXPECT_EQ(m->dm->tcpLink().write(w), w.size()); });
        // Whatever junk is left over, the receive buffer stays within kMaxRxBuffer.
        EXPECT_LE(m->dm->RxBuffer().size(), Tdm01::kMaxRxBuffer);
    }
    // Junk and a frame right behind it, in one go: the frame is queued.
    m->console.queue.clear();
    // The junk and the event are sent with no pause between them, so the frame may share a read
    // with the junk and must still be found.
    EXPECT_EQ(sim.control()->execute("junk 1 2000"), QStringList{"ok"});
    EXPECT_EQ(sim.control()->execute("event 1 5A 0102"), QStringList{"ok"});
    ASSERT_TRUE(waitFor([&] { return m->console.queue.size() == 1; }));
    EXPECT_EQ(quint8(m->console.queue[0][2]), 0x5A);
}

TEST_F(SimLinks, SerialPort)
{
    readersim::PtyEndpoint* pty = sim.addPty(reader);
    ASSERT_NE(pty, nullptr);
    // The module opens the simulator's pty slave through an extra catalogue path.
    ASSERT_TRUE(m->dm->OpenComPort(m->catalogue->addExtraPath(pty->slavePath())));
    exchange([&](const QByteArray& w) { EXPECT_EQ(m->dm->serialLink().write(w), w.size()); });
}

TEST_F(SimLinks, UsbReader)
{
    sim.addHid(reader, 0x0042);
    // The fixture's module is dropped first, so only the module on the simulated HID bus talks to
    // the reader.
    m.reset(); // a module on the simulator's HID bus instead
    TestModule usb(std::make_unique<ForwardingHid>(sim.hid()));
    usb.dm->usbListing().setHidChangeInterval(1);
    usb.dm->usbListing().SetUsbActive(true);
    // The listing binds the USB reader and lists it at index 0, with its vendor and product IDs in
    // hex; 0x0042 shows as Pid0042.
    ASSERT_TRUE(waitFor([&] { return usb.dm->usbListing().UsbReaderBound(); }));
    EXPECT_EQ(usb.console.usbReaderIndex, 0);
    EXPECT_TRUE(usb.console.usbItems.value(0).endsWith(" VidC016 Pid0042"));

    // A frame is split into the link's packets, and each packet is written on its own.
    auto write = [&](const QByteArray& frame) {
        for (const QByteArray& r : usb.dm->usbLink().packets(frame))
            EXPECT_EQ(usb.dm->usbLink().write(r), r.size());
    };
    QByteArray sync;
    sync.append(char(kSyncInstruction)).append('\0').append('\0').append('\0');
    quint16 session = usb.replies.counter;
    SecureCommand(sync, session);
    usb.replies.counter = session;
    write(BuildFrame(QByteArray(1, char(3)) + sync));
    ASSERT_TRUE(waitFor([&] { return usb.console.queue.size() == 1; }));
    write(BuildFrame(QByteArray::fromHex("0315000000")));
    ASSERT_TRUE(waitFor([&] { return usb.console.queue.size() == 2; }));
    const QByteArray reply = usb.console.queue[1];
    EXPECT_EQ(reply.mid(4, quint8(reply[3])), reader->engine().page(0));
    // Two frames written give two reports recorded, so each frame here fits in a single report.
    EXPECT_EQ(sim.hid()->writtenReports().size(), 2);

    // The reader leaves the bus: the module lets it go.
    reader->takeDown();
    ASSERT_TRUE(waitFor([&] { return !usb.dm->usbListing().UsbReaderBound(); }));
}

// A reader connected to our TCP server answers the greeting: its scrambled
// synchronisation reply has 10 data bytes, so its length byte is a line feed,
// which is data inside the frame.
TEST_F(SimLinks, ServerReaderAnswersTheGreeting)
{
    readersim::ReaderConfig config;
    config.number = 1;
    // A second reader, number 1, is the one that connects as a client to the module's TCP server.
    readersim::SimulatedReader* first = sim.addReader(config);
    bool answered = false;
    // When the greeting comes, the handler sends a secured sync to reader 1 on the server link. It
    // then waits up to 1.5 s, inside the handler, for the reply.
    m->console.onGreeting = [&] {
        QByteArray sync;
        sync.append(char(kSyncInstruction)).append('\0').append('\0').append('\0');
        quint16 session = m->replies.counter;
        SecureCommand(sync, session);
        m->replies.counter = session;
        m->replies.done = false;
        ASSERT_GE(m->dm->servers().serverLink().write(BuildFrame(QByteArray(1, char(1)) + sync)), 0);
        answered = waitFor([&] { return m->replies.done; }, 1500);
    };
    // The server must be listening before the client connects to its port.
    ASSERT_TRUE(m->dm->servers().SetTcpServerActive(true));
    readersim::ServerClient client(first);
    client.connectTo(QHostAddress::LocalHost, ReaderServers::kServerPort);
    // On failure, the message shows how many lines the reader received and the module's whole log.
    ASSERT_TRUE(waitFor([&] { return !m->console.queue.isEmpty(); }))
        << "reader got " << client.lines().size() << " lines\n"
        << m->console.log.join('\n').toStdString();
    EXPECT_TRUE(answered);
    EXPECT_EQ(quint8(m->console.queue[0][2]), kSyncInstruction);
    EXPECT_EQ(m->replies.status, 0x90);
    EXPECT_EQ(m->replies.counter, first->engine().sessionCounter());
    // No FLUSH in the log and an empty receive buffer show that the line-feed length byte was
    // taken as frame data, not as the end of a line.
    EXPECT_TRUE(m->console.log.filter("FLUSH").isEmpty()) << m->console.log.join('\n').toStdString();
    EXPECT_TRUE(m->console.log.filter("Erreur").isEmpty());
    EXPECT_TRUE(m->dm->RxBuffer().isEmpty());

    // A page read on the same connection.
    m->replies.done = false;
    // After the greeting, a page read on the same connection still reaches reader 1.
    ASSERT_GE(m->dm->servers().serverLink().write(BuildFrame(QByteArray::fromHex("0115000000"))), 0);
    ASSERT_TRUE(waitFor([&] { return m->console.queue.size() == 2; }));
    EXPECT_EQ(m->console.queue[1].mid(4, quint8(m->console.queue[1][3])), first->engine().page(0));
}

} // namespace
