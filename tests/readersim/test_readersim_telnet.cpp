// The module's Telnet set-up menu and its link information, on loopback.
#include "console_side.h"
#include "test_time.h"

#include "readersim/reader_engine.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"
#include "readersim/telnet_setup.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace readersim;

namespace
{

// A plain client of the menu: waits for a text, answers a line.
class MenuClient
{
public:
    explicit MenuClient(quint16 port)
    {
        // Everything received is appended to one buffer; the connection is made asynchronously and
        // is finished by the later waits.
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { received_ += socket_.readAll(); });
        socket_.connectToHost(QHostAddress::LocalHost, port);
    }
    // Consumes the buffer up to and including the text. A prompt seen twice, such as "Your choice
    // ? ", therefore needs a fresh occurrence for the second wait.
    [[nodiscard]] bool waitFor(const QByteArray& text)
    {
        const bool ok = QTest::qWaitFor([&] { return received_.contains(text); }, TestMs(10000));
        if (ok)
            received_ = received_.mid(received_.indexOf(text) + text.size());
        return ok;
    }
    // A line is ended by a carriage return alone.
    void answer(const QByteArray& line) { socket_.write(line + '\r'); }
    [[nodiscard]] bool waitClosed()
    {
        return QTest::qWaitFor([&] { return socket_.state() == QAbstractSocket::UnconnectedState; },
                               TestMs(10000));
    }

private:
    QTcpSocket socket_;
    QByteArray received_;
};

// One prompt and the lines to send once it appears. An empty line stands for Enter and keeps the
// shown default.
struct Step {
    const char* prompt;
    QList<QByteArray> answers;
};

// Each prompt in turn, answered with its lines.
void Converse(MenuClient& c, const std::vector<Step>& steps)
{
    // All of a step's answers go out at once after its prompt. An ASSERT in this helper returns
    // only from the helper, so the caller carries on after a failure.
    for (const Step& s : steps) {
        ASSERT_TRUE(c.waitFor(s.prompt)) << s.prompt;
        for (const QByteArray& a : s.answers)
            c.answer(a);
    }
}

struct Module {
    Simulator sim;
    SimulatedReader* reader = nullptr;
    TcpEndpoint* tcp = nullptr;
    TelnetSetupEndpoint* menu = nullptr;

    // One reader with scrambling off, its TCP endpoint and the menu, each on a port the system
    // picks (0). The result of listen is dropped.
    Module()
    {
        ReaderConfig c;
        c.scrambling = false;
        reader = sim.addReader(c);
        tcp = sim.addTcp(reader, QHostAddress::LocalHost, 0);
        menu = new TelnetSetupEndpoint(reader, tcp, &sim);
        (void)menu->listen(QHostAddress::LocalHost, 0);
        // A 50 ms reboot keeps the saving test short.
        menu->setRebootMs(50);
    }
};

} // namespace

TEST(TelnetSetupMenu, ChannelPartAsksOnePromptAtATimeAndSaves)
{
    Module m;
    MenuClient c(m.menu->port());
    ASSERT_TRUE(c.waitFor("Press Enter for Setup Mode "));
    c.answer("");
    ASSERT_TRUE(c.waitFor("Your choice ? "));
    // An unknown choice prints "unrecognized", and Enter then returns to the choice prompt.
    c.answer("5"); // not a choice
    ASSERT_TRUE(c.waitFor("unrecognized"));
    c.answer("");
    ASSERT_TRUE(c.waitFor("Your choice ? "));
    c.answer("1");
    ASSERT_TRUE(c.waitFor("Baudrate (9600) ? "));
    c.answer("57600");
    // Every remaining channel prompt is answered with Enter, which keeps its default. Only the
    // baud rate changes.
    for (const char* p :
         {"I/F Mode (4C) ? ", "Flow (00) ? ", "Port No (10001) ? ", "ConnectMode (C0) ? ",
          "Send '+++' in Modem Mode  (Y) ? ", "Show IP addr after 'RING'  (Y) ? ",
          "Auto increment source port  (N) ? ", "Remote IP Address : (000) ", ".(000) ", ".(000) ", ".(000) ",
          "Remote Port  (0) ? ", "DisConnMode (00) ? ", "FlushMode   (00) ? "}) {
        ASSERT_TRUE(c.waitFor(p)) << p;
        c.answer("");
    }
    ASSERT_TRUE(c.waitFor("DisConnTime (00:00) ?"));
    c.answer("");
    ASSERT_TRUE(c.waitFor(":(00) "));
    c.answer("");
    // The menu comes back after SendChar 2, and "Your choice ? " there is awaited but not
    // answered.
    for (const char* p : {"SendChar 1  (00) ? ", "SendChar 2  (00) ? ", "Your choice ? "}) {
        ASSERT_TRUE(c.waitFor(p)) << p;
        if (QByteArray(p) != "Your choice ? ")
            c.answer("");
    }
    EXPECT_EQ(m.menu->setup().baudRate, 9600); // not before the save
    QSignalSpy rebooted(m.menu, &TelnetSetupEndpoint::rebooted);
    // Choice 9 stores the parameters, closes the connection and reboots the module.
    c.answer("9");
    ASSERT_TRUE(c.waitFor("Parameters stored"));
    EXPECT_TRUE(c.waitClosed());
    EXPECT_EQ(m.menu->setup().baudRate, 57600);
    // An automatic address keeps the module where it was.
    // The reboot may have come while the close was awaited: a spy's wait
    // only sees a signal still to come. The ceiling is the module's reboot,
    // on a loaded machine.
    ASSERT_TRUE(!rebooted.isEmpty() || rebooted.wait(TestMs(30000)));
    // The rebooted signal carries the module's address as its first argument.
    EXPECT_EQ(rebooted.first().first().value<QHostAddress>(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_TRUE(m.reader->engine().isUp());
}

TEST(TelnetSetupMenu, ExitWithoutSaveKeepsTheSettingsAndAWrongPasswordCloses)
{
    Module m;
    {
        MenuClient c(m.menu->port());
        Converse(c, {{"Press Enter for Setup Mode ", {""}},
                     {"Your choice ? ", {"0"}},
                     {"IP Address : (127) .(000) .(000) .(001) ", {"10", "0", "0", "9"}},
                     {"Set Gateway IP Address (N) ? ", {"8"}}, // not Y: no gateway
                     {"Netmask", {"16"}},
                     {"Set DNS Server IP addr  (N) ? ", {""}},
                     {"password (N) ? ", {"Y"}},
                     {"Enter new Password : ", {"pw"}},
                     {"(not set) ? (N) ? ", {""}},
                     {"Enable DHCP FQDN option", {""}},
                     {"Your choice ? ", {"8"}}});
        EXPECT_TRUE(c.waitClosed());
    }
    // None of the session's entries were kept: the address, the 8 host bits and the empty password
    // are unchanged.
    EXPECT_EQ(m.menu->setup().address, (std::array<quint8, 4>{127, 0, 0, 1}));
    EXPECT_EQ(m.menu->setup().hostBits, 8);
    EXPECT_TRUE(m.menu->setup().password.isEmpty());

    // With a password set through setSetup, a new connection is asked for it first, and a wrong
    // one ends the connection.
    ModuleSetup locked = m.menu->setup();
    locked.password = "pw";
    m.menu->setSetup(locked);
    MenuClient c(m.menu->port());
    ASSERT_TRUE(c.waitFor("Enter Password : "));
    c.answer("nope");
    ASSERT_TRUE(c.waitFor("Wrong password"));
    EXPECT_TRUE(c.waitClosed());
}

TEST(ReaderEngineLinkInformation, AnswersTheModuleInterfaceToP1One)
{
    ReaderConfig config;
    config.scrambling = false;
    // The configured bytes are expected back unchanged as the reply data.
    config.linkInfo = QByteArray::fromHex("08000000000000C0A8000A7530");
    ReaderEngine engine(config);
    readersim::testing::ConsoleSide console;
    console.scrambling = false;
    // handleFrame takes the unescaped command frame, and its output is parsed by the same
    // ConsoleSide that built the command.
    const auto info =
        console.receive(engine.handleFrame(UnescapeFrame(console.command(1, 0xAC, 0x01, 0x00))));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->status, 0x90);
    EXPECT_EQ(info->data, config.linkInfo);
    // Other P1 values still echo the data.
    const auto echo = console.receive(
        engine.handleFrame(UnescapeFrame(console.command(1, 0xAC, 0x00, 0x00, QByteArray::fromHex("0102")))));
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->data, QByteArray::fromHex("0102"));
}
