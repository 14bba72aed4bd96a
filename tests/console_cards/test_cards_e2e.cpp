// The card tab against the simulated reader, over its TCP port and its pty:
// commands framed and scrambled as the console sends them, replies and card
// events taken back the same way.
#include "cards/card_grid_dialog.h"
#include "cards/cards_controller.h"

#include "cards_pages.h"

#include "print_helpers.h"
#include "wire_sender.h"

#include "readersim/control_channel.h"
#include "readersim/pty_endpoint.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"

#include "link/card_text.h"
#include "link/frame_codec.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"

#include <gtest/gtest.h>

#include <QSerialPort>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace cards;
using platform::PumpWait;

namespace
{

constexpr int kReplyMs = 5000; // a ceiling: the reader answers every command

// Each test runs once per transport, so the same command and event bytes are checked over both the
// TCP endpoint and the pty endpoint.
enum class Link { Tcp, Pty };

class CardsEndToEnd : public ::testing::TestWithParam<Link>
{
protected:
    // Builds one simulated reader numbered 1, opens the chosen transport to it and wires the
    // controllers to that link; a fatal assertion here stops the test before its body runs.
    void SetUp() override
    {
        readersim::ReaderConfig config;
        config.number = 1;
        reader = sim.addReader(config);
        channel.addReader(reader);
        if (GetParam() == Link::Tcp) {
            // Port 0 lets the system pick a free port, which is read back through port() for the
            // client socket.
            readersim::TcpEndpoint* tcp = sim.addTcp(reader, QHostAddress::LocalHost, 0);
            ASSERT_TRUE(tcp);
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, tcp->port());
            // The connect completes asynchronously, so the event loop is pumped until the socket
            // reports connected, for at most three seconds.
            ASSERT_EQ(PumpWait::wait(TestMs(3000),
                                     [&] { return socket->state() == QAbstractSocket::ConnectedState; }),
                      PumpWait::Result::Done);
            device = std::move(socket);
        } else {
            readersim::PtyEndpoint* pty = sim.addPty(reader);
            ASSERT_TRUE(pty);
            auto port = std::make_unique<QSerialPort>(pty->slavePath());
            port->setBaudRate(57600);
            ASSERT_TRUE(port->open(QIODevice::ReadWrite)) << port->errorString().toStdString();
            device = std::move(port);
        }
        sender = std::make_unique<WireSender>(device.get(), kReplyMs);
        controllers = std::make_unique<CardControllers>(forms, *sender, &prompter, SessionKey());
        controller = &controllers->cards;
        QObject::connect(&controllers->context, &CardsContext::statusLine,
                         [this](const QString& t) { status << t; });
        QObject::connect(&controllers->context, &CardsContext::desktopAlert,
                         [this](const pages::DesktopAlert& a) { alerts << a; });
        // Unsolicited frames from the reader are routed by their instruction byte to the matching
        // controller handler; frames with any other instruction are dropped.
        sender->onEvent = [this](const QByteArray& frame) {
            switch (FrameIns(frame)) {
            case kInsCardInserted:
                controller->cardInserted(frame);
                break;
            case kInsCardRemoved:
                controller->cardRemoved(frame);
                break;
            case kInsBarcode:
                controller->barcodeRead(frame);
                break;
            default:
                break;
            }
        };
        // One sync command must complete before any test runs, so a link that does not answer
        // fails here rather than inside a test's checks.
        pages::OperationStep sync;
        sync.command.ins = kSyncInstruction;
        ASSERT_TRUE(sender->send(sync).ok);
        // Puts a card on the simulated reader so that the button-driven reads and writes in the
        // tests find one.
        reader->engine().setCardPresent(true);
    }

    // Reads the simulated card's memory directly, bypassing the link, to check what the console
    // actually wrote.
    [[nodiscard]] QByteArray card(int from, int count) const
    {
        return reader->engine().card().bytes(from, count);
    }
    // Substring search over the simulator's log, used to confirm that the reader acted on a
    // command, such as the door strike reply.
    [[nodiscard]] bool simNoted(const QString& text) const
    {
        for (const auto& e : reader->engine().log())
            if (e.text.contains(text))
                return true;
        return false;
    }

    readersim::Simulator sim;
    readersim::SimulatedReader* reader = nullptr;
    readersim::ControlChannel channel;
    std::unique_ptr<QIODevice> device;
    std::unique_ptr<WireSender> sender;
    PageForms forms;
    platform::ScriptedPrompter prompter;
    // This is passed *sender and forms. Because it is declared after both, it is destroyed before
    // them.
    std::unique_ptr<CardControllers> controllers;
    CardsController* controller = nullptr;
    // Every status line and desktop alert that the controllers emit is collected here so the tests
    // can search them.
    QStringList status;
    QList<pages::DesktopAlert> alerts;
};

TEST_P(CardsEndToEnd, ClientWriteAndReadBack)
{
    forms.ui.ePoints->setValue(300);
    forms.ui.eNom->setText(q("Dupont"));
    forms.ui.ePrenom->setText(q("Anne"));
    forms.ui.eAcces->setText(q("Natation"));
    forms.ui.eSeances->setValue(8);
    forms.ui.eIndice->setValue(4);
    // 300 points go out as 01 2C plus a check byte D2 that brings the three bytes' sum to FF.
    // Index 4 lands alone at 0x30, and the name is packed from 21 characters: six letters and 15
    // blanks.
    forms.ui.bWriteCard->click();
    EXPECT_EQ(card(0x38, 3), hex("012cd2"));
    EXPECT_EQ(card(0x30, 1), hex("04"));
    EXPECT_EQ(card(0xB0, 16), PackText6(QByteArray("DUPONT") + QByteArray(15, ' ')));

    forms.ui.eNom->clear();
    forms.ui.ePrenom->clear();
    forms.ui.eAcces->clear();
    forms.ui.eSeances->setValue(0);
    forms.ui.bReadCard->click();
    // The name reads back in upper case and keeps its trailing blanks, so it is compared whole,
    // while the other fields are trimmed.
    EXPECT_EQ(forms.ui.eNom->text(), q("DUPONT") + QString(14, QLatin1Char(' ')));
    EXPECT_EQ(forms.ui.ePrenom->text().trimmed(), q("ANNE"));
    EXPECT_EQ(forms.ui.eAcces->text().trimmed(), q("NATATION"));
    EXPECT_EQ(forms.ui.eSeances->value(), 8);
}

TEST_P(CardsEndToEnd, InsertedCardEventStrikeAndRemoval)
{
    // Preloads the card with index 5 at 0x30, the 300-point group at 0x38 and centre 12 34 at
    // 0x3B, so the insertion event has known values to report.
    reader->engine().card().setBytes(0x30, hex("05000000000000 00 012cd2 1234000000"));
    SetRadioIndex(forms.ui.rgGache, 2); // "nok"
    // The simulator raises a card-inserted event; the pump waits until both the refused strike is
    // logged and the status line has arrived, not just one of them.
    ASSERT_EQ(channel.execute(QStringLiteral("insert 1 90")).last(), QStringLiteral("ok"));
    EXPECT_TRUE(sender->pumpUntil([&] {
        return simNoted(QStringLiteral("door strike refused 2 s")) &&
               status.contains(q("insertion carte (sht) - centre 1234 - indices 5 0 0 13312 4608 0"));
    }));
    EXPECT_EQ(forms.ui.ePoints->value(), 300);
    EXPECT_EQ(forms.ui.eIndice->value(), 5);
    EXPECT_EQ(forms.ui.eCentre->Caption(), q("1234")); // card bytes 0x3B-0x3C
    EXPECT_TRUE(status.contains(q("insertion carte (sht) - centre 1234 - indices 5 0 0 13312 4608 0")));
    EXPECT_TRUE(simNoted(QStringLiteral("door strike refused 2 s")));

    ASSERT_EQ(channel.execute(QStringLiteral("remove 1")).last(), QStringLiteral("ok"));
    EXPECT_TRUE(sender->pumpUntil([&] { return !status.isEmpty() && status.last() == q("retrait carte"); }));
    // On removal the controller resets the form: points back to 0 and the index to 1.
    EXPECT_EQ(forms.ui.ePoints->value(), 0);
    EXPECT_EQ(forms.ui.eIndice->value(), 1);
    EXPECT_EQ(status.last(), q("retrait carte"));

    // A barcode: the strike of the barcode reaction.
    reader->engine().clearLog();
    // The log was cleared just above so that only this event's strike can match. Radio index 1
    // asks for the strike to be accepted.
    SetRadioIndex(forms.ui.rgGache, 1);
    // The barcode bytes reach the status line as the characters 1 2 3, each followed by a blank.
    ASSERT_EQ(channel.execute(QStringLiteral("barcode 1 313233")).last(), QStringLiteral("ok"));
    EXPECT_TRUE(sender->pumpUntil([&] {
        return simNoted(QStringLiteral("door strike accepted 1 s")) &&
               status.contains(q("-code Barre 1 2 3 "));
    }));
    EXPECT_TRUE(status.contains(q("-code Barre 1 2 3 ")));
    EXPECT_TRUE(simNoted(QStringLiteral("door strike accepted 1 s")));
}

TEST_P(CardsEndToEnd, ConfigurationCardOnABlankCard)
{
    // On the simulator's blank card the configuration write gives the same bytes as the unit
    // test's defaults, with 0x40 checking 0x36-0x3F and 0x41-0x43.
    forms.ui.bCarteConfig->click();
    EXPECT_EQ(card(0x30, 3), hex("0001fe"));
    EXPECT_EQ(card(0x36, 5), hex("ca02010101"));
    EXPECT_EQ(card(0x3B, 2), hex("0000"));
    EXPECT_EQ(card(0x41, 3), hex("000000"));
    EXPECT_EQ(card(0x45, 3), hex("00b44b"));
    QByteArray summed = card(0x36, 10) + card(0x41, 3);
    EXPECT_EQ(quint8(card(0x40, 1)[0]), CheckByte(summed));
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_EQ(alerts.last().text, q("Ecriture réussie"));

    // A failed block other than the serial's: an error and no success.
    alerts.clear();
    // Locking part of the simulated card makes the next configuration write fail partway; exactly
    // one alert is raised, and it is an error rather than the success message.
    ASSERT_EQ(channel.execute(QStringLiteral("cardlock 1 50")).last(), QStringLiteral("ok"));
    forms.ui.bCarteConfig->click();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].text.startsWith(q("Erreur")));
}

TEST_P(CardsEndToEnd, DumpSavedAndLoadedIsByteIdentical)
{
    // Bytes 8 to 255 get a distinct pattern, i XOR 0x5A, while bytes 0-7 keep the simulator's own
    // values; the full read must match all 256.
    for (int i = 8; i < 256; ++i)
        reader->engine().card().setBytes(i, QByteArray(1, char(i ^ 0x5A)));
    TfrmCCGrid* grid = controllers->grid.bAffGrilleClick();
    grid->bReadFullCard->click();
    const CardMemory read = controllers->grid.cardImage();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(read.data()), 256), card(0, 256));

    QTemporaryDir dir;
    const QString path = dir.filePath(q("dump.txt"));
    // The scripted prompter supplies the file name for the next dialog, so one answer is queued
    // before the save and another before the load.
    prompter.answerText(path);
    grid->aSave->trigger();
    // Zero-filling the grid between the save and the load proves that the reloaded image comes
    // from the file and not from what was still shown.
    grid->aFill00->trigger();
    prompter.answerText(path);
    grid->aLoad->trigger();
    EXPECT_EQ(grid->grid().image(), read);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), grid->grid().toText());
}

// The name generator gives each instance a readable suffix, Tcp or Pty.
INSTANTIATE_TEST_SUITE_P(Links, CardsEndToEnd, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const auto& info) { return info.param == Link::Tcp ? "Tcp" : "Pty"; });

} // namespace
