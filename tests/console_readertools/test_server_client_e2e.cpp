// A simulated reader connects to a TCP server standing in for the console's
// on 8889 (loopback of the test's own network namespace), is greeted with
// the synchronisation command, and gets the tab's commands as lines.

#include "readertools/tcp_server_tab.h"

#include "page_forms.h"

#include "link/frame_codec.h"
#include "link/line_server.h"
#include "platform/pump_wait.h"
#include "readersim/server_client.h"
#include "readersim/simulated_reader.h"

#include <gtest/gtest.h>

using namespace readertools;

namespace
{

QByteArray Frame(const QByteArray& readerAndBody)
{
    return BuildFrame(readerAndBody);
}

// The console's server side as the tab needs it: listens on loopback, greets
// each reader with E0 to reader 1, sends a command and waits for its line.
class LoopbackServer final : public ServerPort
{
public:
    LoopbackServer()
    {
        QObject::connect(&server, &LineServer::connected, [this](QTcpSocket* c) {
            last = c;
            (void)LineServer::writeLine(c, Frame(QByteArray::fromHex("01E0000000")));
        });
        QObject::connect(&server, &LineServer::lineReceived,
                         [this](QTcpSocket*, const QByteArray& line) { replies.append(line); });
    }
    bool setTcpServerActive(bool on) override
    {
        if (!on) {
            server.stop();
            return true;
        }
        return server.listen(QHostAddress::LocalHost, 0);
    }
    bool setUdpServerActive(bool) override { return true; }
    bool tcpServerActive() const override { return server.isListening(); }
    int tcpConnectionCount() const override { return server.connectionCount(); }
    bool sendToLastReader(const pages::CommandBody& command) override
    {
        const qsizetype before = replies.size();
        if (!last || !LineServer::writeLine(last, Frame(QByteArray(1, '\x01') + command.bytes())))
            return false;
        (void)platform::PumpWait::wait(2000, [&] { return replies.size() > before; });
        if (replies.size() == before)
            return false;
        const QByteArray reply = UnescapeFrame(replies.last());
        return reply.size() >= 6 && static_cast<quint8>(reply[reply.size() - 2]) == 0x90;
    }

    LineServer server;
    QPointer<QTcpSocket> last;
    QList<QByteArray> replies;
};

} // namespace

TEST(ServerTabEndToEnd, TheReaderIsGreetedThenGetsTheBeepLine)
{
    readersim::ReaderConfig config;
    config.number = 1;
    config.scrambling = false;
    readersim::SimulatedReader reader(config);
    readersim::ServerClient client(&reader);

    PageForms forms;
    Ui::TfPrincipale& c = forms.ui;
    LoopbackServer server;
    TcpServerTab tab({c.ipServer(), c.debug(), c.options()}, server);

    c.cbTCPSrv->click();
    ASSERT_TRUE(server.tcpServerActive());
    client.connectTo(QHostAddress::LocalHost, server.server.port());
    ASSERT_EQ(platform::PumpWait::wait(
                  3000, [&] { return client.lines().size() >= 1 && server.replies.size() >= 1; }),
              platform::PumpWait::Result::Done);
    EXPECT_EQ(UnescapeFrame(client.lines().first()), Frame(QByteArray::fromHex("01E0000000")));

    c.btnTCPBip->click();
    ASSERT_EQ(client.lines().size(), 2);
    EXPECT_EQ(UnescapeFrame(client.lines()[1]), Frame(QByteArray::fromHex("0137000200")));
    EXPECT_EQ(server.replies.size(), 2);
    bool beeped = false;
    for (const auto& e : reader.engine().log())
        beeped = beeped || e.text == QStringLiteral("beep x2");
    EXPECT_TRUE(beeped);

    // Switched off: the buttons send nothing.
    c.cbTCPSrv->click();
    c.btnTCPBip->click();
    EXPECT_EQ(client.lines().size(), 2);
}
