// The update script and a play list against the simulated reader, over a TCP
// connection and over a pty. Runs in a network namespace of its own.
#include "print_helpers.h"
#include "recording_output.h"
#include "wire_sender.h"

#include "firmware/play_list.h"

#include "readersim/pty_endpoint.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"

#include "link/frame_codec.h"

#include <QSerialPort>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace firmware;
using namespace readersim;
using std::chrono::milliseconds;

namespace
{

// The same file as in the controller test; its block and activation come back as D0 11 22 and D1
// 01 02.
const QByteArray kFile = QByteArray::fromHex("4c021122410201025200ff");

enum class Transport { Tcp, Pty };

// A 300 ms reboot keeps the wait after the update's reboot instruction short.
ReaderConfig QuickReboot()
{
    ReaderConfig config;
    config.rebootMs = 300;
    return config;
}

class EndToEnd : public ::testing::TestWithParam<Transport>
{
protected:
    // The reader number is forced to 1 to match the script's readerNumber. For TCP, port 0 lets
    // the system pick a free port, read back through tcp->port(). For the pty, the slave side is
    // opened as a serial port at 57600 baud.
    void start(ReaderConfig config = QuickReboot())
    {
        config.number = 1;
        reader = sim.addReader(config);
        if (GetParam() == Transport::Tcp) {
            tcp = sim.addTcp(reader, QHostAddress::LocalHost, 0);
            ASSERT_TRUE(tcp);
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, tcp->port());
            ASSERT_TRUE(socket->waitForConnected(3000));
            device = std::move(socket);
        } else {
            pty = sim.addPty(reader);
            ASSERT_TRUE(pty);
            auto port = std::make_unique<QSerialPort>(pty->slavePath());
            port->setBaudRate(57600);
            ASSERT_TRUE(port->open(QIODevice::ReadWrite)) << port->errorString().toStdString();
            device = std::move(port);
        }
        sender = std::make_unique<WireSender>(device.get());
        // The sender scrambles exactly when the simulated reader does, so each end can read the
        // other's frames.
        sender->side.scrambling = config.scrambling;
    }

    void update(const QByteArray& file = kFile)
    {
        FirmwareScriptSettings s;
        s.readerNumber = 1;
        s.fileName = QStringLiteral("new.fvrn");
        s.versionText = QString::fromLatin1(reader->engine().versionText());
        // Short scan and rescan intervals keep the search after the reboot quick on the real
        // steady clock, and watchdog pauses are switched off.
        s.scanInterval = milliseconds(50);
        s.rescanInterval = milliseconds(200);
        s.rebootRescan = milliseconds(400);
        s.stepTimeout = milliseconds(2500);
        s.watchdogPauses = false;
        script = std::make_unique<FirmwareScript>(CheckFirmware(file), s, clock, out);
        // run drives the script to its end before returning, so the checks that follow see its
        // final state.
        sender->run(*script);
    }

    // What the reader answered, in order: "35", "54", "D0 11 22"...
    QStringList answered() const { return TakenCommands(reader->engine().log()); }

    Simulator sim;
    SimulatedReader* reader = nullptr;
    TcpEndpoint* tcp = nullptr;
    PtyEndpoint* pty = nullptr;
    std::unique_ptr<QIODevice> device;
    std::unique_ptr<WireSender> sender;
    platform::SteadyClock clock;
    RecordingOutput out;
    std::unique_ptr<FirmwareScript> script;
};

TEST_P(EndToEnd, FirmwareUpdated)
{
    start();
    update();
    // After the reboot instruction, the reader is asked 54 twice and 37 twice before the script
    // reports success and ends Done.
    EXPECT_EQ(answered(),
              (QStringList{"35", "54", "E0", "D0 11 22", "D1 01 02", "01", "54", "54", "37", "37"}));
    EXPECT_TRUE(out.has(q("status -Firmware lecteur mis à jour avec succès.")));
    EXPECT_EQ(script->state(), pages::Operation::State::Done);
    EXPECT_EQ(reader->engine().versionText(), QByteArray("Reader V 5.71"));
    ASSERT_EQ(reader->engine().firmware().size(), 2);
    EXPECT_EQ(reader->engine().firmware()[0].data, QByteArray::fromHex("1122"));
}

TEST_P(EndToEnd, RefusedBlock)
{
    start();
    // The injected status 0x75 makes the script log the erreur Eprom line, skip the activation and
    // fail.
    reader->engine().injectRecordStatus(1, 0x75);
    update();
    EXPECT_TRUE(out.has(q("debug -send fvrn error (L): erreur Eprom")));
    EXPECT_FALSE(out.has(q("status -Firmware lecteur mis à jour avec succès.")));
    EXPECT_FALSE(answered().contains(q("D1 01 02")));
    EXPECT_EQ(script->state(), pages::Operation::State::Failed);
}

TEST_P(EndToEnd, SilentAfterReboot)
{
    start();
    // The test expects -1 to leave the reader silent after its reboot, so the script ends on the
    // lost-reader status and fails.
    reader->engine().setRebootMs(-1);
    update();
    EXPECT_TRUE(out.has(q("status * plus de réponse du lecteur *")));
    EXPECT_FALSE(out.has(q("status -Firmware lecteur mis à jour avec succès.")));
    EXPECT_EQ(script->state(), pages::Operation::State::Failed);
}

TEST_P(EndToEnd, LinkDroppedMidTransfer)
{
    start();
    // The file has three blocks and the link drops after the second record, so the activation is
    // never answered and the script fails on the lost-reader status.
    reader->engine().dropAfterRecord(2);
    update(QByteArray::fromHex("4c0211224c0233444c025566410201025200ff"));
    EXPECT_TRUE(out.has(q("status * plus de réponse du lecteur *")));
    EXPECT_FALSE(out.has(q("status -Firmware lecteur mis à jour avec succès.")));
    EXPECT_FALSE(answered().contains(q("D1 01 02")));
    EXPECT_EQ(script->state(), pages::Operation::State::Failed);
}

// The play list's data text is not needed here and is discarded.
class PlayListShown final : public PlayListOutput
{
public:
    void setDataText(const QString&) override {}
};

TEST_P(EndToEnd, PlayListRun)
{
    ReaderConfig config = QuickReboot();
    config.scrambling = false;
    start(config);
    // An empty first column makes a row wait for its reply. A number makes the row not wait and
    // sets the pause before the next write, as the 250 before the 64 shows.
    const PlayListRows rows = {
        {"", "54", "0", "0", "0", ""},
        {"0", "37", "0", "1", "0", ""},
        {"0", "37", "0", "2", "0", ""},
        {"250", "37", "0", "3", "0", ""},
        {"", "64", "0", "0", "0", ""}, // no card: refused, and the run
                                       // stops here
        {"", "37", "0", "4", "0", ""},
    };
    PlayListShown shown;
    // The true argument stops the run at the first refused reply, so the last row is never sent.
    PlayListRun run(rows, QStringLiteral("1"), true, shown);
    sender->run(run);
    EXPECT_EQ(run.state(), pages::Operation::State::Failed);
    ASSERT_EQ(answered(), (QStringList{"54", "37", "37", "37", "64"}));

    // The no-wait rows went back to back, without a reply wait or a pause;
    // the 250 ms pause came before the 64.
    ASSERT_EQ(sender->stepsWritten.size(), 5);
    QList<bool> waited;
    QList<qint64> pausedMs;
    for (const pages::OperationStep& step : sender->stepsWritten) {
        waited << step.waitReply;
        pausedMs << static_cast<qint64>(step.pauseBefore.count());
    }
    EXPECT_EQ(waited, (QList<bool>{true, false, false, false, true}));
    EXPECT_EQ(pausedMs, (QList<qint64>{0, 0, 0, 0, 250}));
    // On this side's clock: the pause ran from the write of row 3.
    EXPECT_GE(sender->writtenAtMs[4] - sender->writtenAtMs[3], 250);
    EXPECT_LT(sender->writtenAtMs[4] - sender->writtenAtMs[3], 250 + TestMs(5000));

    // Without "Arret si erreur" the run goes on after the refusal.
    reader->engine().clearLog();
    // With false the refusal is passed over, all six rows are answered and the run ends Done.
    PlayListRun again(rows, QStringLiteral("1"), false, shown);
    sender->run(again);
    EXPECT_EQ(again.state(), pages::Operation::State::Done);
    EXPECT_EQ(answered().size(), 6);
}

// Each test runs once over TCP and once over the pty, under the names Tcp and Pty.
INSTANTIATE_TEST_SUITE_P(Links, EndToEnd, ::testing::Values(Transport::Tcp, Transport::Pty),
                         [](const ::testing::TestParamInfo<Transport>& i) {
                             return i.param == Transport::Tcp ? "Tcp" : "Pty";
                         });

} // namespace
