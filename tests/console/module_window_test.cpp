// The window's module area: the UDP client's "Commandes" menu, the Telnet
// session as the communication module reports it, and the IP configuration
// through the modules' UDP tunnel against a simulated module. Runs in a
// network namespace of its own holding 10.77.6.1/24 (the console and the
// module's present address) and 10.77.6.2/24 (the module's new one).
#include "reader_list_controller.h"
#include "readers_area.h"
#include "sim_thread.h"
#include "test_console.h"
#include "ui_tfprincipale.h"

#include "module/ip_config.h"

#include "link/frame_codec.h"
#include "link/tcp_link.h"
#include "link/tdm01.h"
#include "platform/desktop_alert.h"
#include "platform/network_info.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"
#include "readers/udp_datagrams.h"
#include "readersim/frame_log.h"
#include "readersim/reader_config.h"
#include "readersim/reader_engine.h"
#include "readersim/simulated_reader.h"
#include "readersim/tcp_endpoint.h"
#include "readersim/telnet_setup.h"
#include "readersim/udp_endpoint.h"
#include "runner/command_runner.h"

#include <QAction>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QListWidget>
#include <QMenu>
#include <QMutex>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <atomic>

static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

const QString kPresent = QStringLiteral("10.77.6.1");
const QString kNew = QStringLiteral("10.77.6.2");

class ModuleWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tdm01::Services services = FakeServices();
        pinger = static_cast<platform::FakePinger*>(services.pinger.get());
        app = StartConsole(std::move(services));
        w = app->window.get();
        dm = app->dm01.get();
        w->Prompter = &prompter;
        auto net = std::make_shared<platform::FakeNetworkInfo>();
        net->host = QStringLiteral("console");
        net->resolved = {kPresent};
        net->list = {{QStringLiteral("lo"), kPresent, QStringLiteral("255.255.255.0"),
                      QStringLiteral("10.77.6.255"), true, true, false}};
        w->Network = net;
        StartNow(*w);
        ui().cbSynchro->setChecked(false);
        // "Listage" after the module's reboot lists nothing here.
        for (QCheckBox* b : {ui().cbUSB, ui().cbCom, ui().cbIP})
            b->setChecked(false);
    }

    Ui::TfPrincipale& ui() { return w->form(); }

    QAction* menuItem(const QString& name)
    {
        for (QAction* a : ui().pmCommandes->actions())
            if (a->objectName() == name)
                return a;
        return nullptr;
    }

    QStringList alerts()
    {
        QStringList out;
        for (platform::DesktopAlert* a : w->findChildren<platform::DesktopAlert*>())
            out << a->header() + QStringLiteral(": ") + a->text();
        return out;
    }

    QStringList fields()
    {
        return {ui().eIns->text(), ui().eP1->text(), ui().eP2->text(), ui().eP3->text(), ui().eData2->text()};
    }

    platform::FakePinger* pinger = nullptr;
    platform::ScriptedPrompter prompter;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    Tdm01* dm = nullptr;
};

TEST_F(ModuleWindow, EveryCommandMenuItemFillsTheFrameFields)
{
    struct Case {
        const char* action;
        QStringList fields;
        const char* frame;
    };
    const Case cases[] = {
        {"actBip", {"37", "00", "02", "00", ""}, ":37:00:02:00"},
        {"actGache1sOk", {"34", "00", "01", "00", ""}, ":34:00:01:00"},
        {"actGache0sNok", {"34", "01", "00", "00", ""}, ":34:01:00:00"},
        {"Synchro1", {"E0", "00", "00", "00", ""}, ":E0:00:00:00"},
        {"actListage", {"54", "00", "00", "00", ""}, ":54:00:00:00"},
        {"actCartePres", {"64", "00", "00", "00", ""}, ":64:00:00:00"},
        {"actRead8", {"11", "00", "00", "08", ""}, ":11:00:00:08"},
        {"actReboot2", {"01", "00", "00", "00", ""}, ":01:00:00:00"},
        // "Version" leaves the fields as they are.
        {"actVersion", {"A9", "03", "00", "20", ":0A:FF"}, ":A9:03:00:20:0A:FF"},
    };
    ASSERT_EQ(ui().pmCommandes->actions().size(), int(std::size(cases)));
    for (const Case& c : cases) {
        w->FrameTextToFields(QStringLiteral(":A9:03:00:20:0a:ff"));
        QAction* a = menuItem(QString::fromLatin1(c.action));
        ASSERT_NE(a, nullptr) << c.action;
        a->trigger();
        EXPECT_EQ(fields(), c.fields) << c.action;
        EXPECT_EQ(ui().Edit5->text(), QString::fromLatin1(c.frame)) << c.action;
    }
    EXPECT_TRUE(alerts().isEmpty()); // nothing was sent
}

TEST_F(ModuleWindow, TelnetSessionShowsTheTypedLineWhileItLasts)
{
    emit dm->telnet().telnetSessionChanged(true);
    EXPECT_FALSE(ui().eTelNet->isHidden());
    EXPECT_FALSE(ui().bSendTelNet->isHidden());
    EXPECT_EQ(ui().gbLectIP->title(), QStringLiteral("Lecteur IP [connecté...]"));

    emit dm->telnet().telnetSessionChanged(false);
    EXPECT_TRUE(ui().eTelNet->isHidden());
    EXPECT_TRUE(ui().bSendTelNet->isHidden());
    EXPECT_EQ(ui().gbLectIP->title(), QStringLiteral("Lecteur IP [terminé.]"));
}

// The Telnet session's end moves the chosen reader to the module's new
// address; the reboot wait then looks for the module there.
TEST_F(ModuleWindow, SessionEndMovesTheChosenReaderToItsNewAddress)
{
    QTcpServer moduleAfterReboot;
    ASSERT_TRUE(moduleAfterReboot.listen(QHostAddress(kNew), Tdm01::kReaderTcpPort));
    app->composition->readers().list().AddReaderEntry(kLinkIp, 1, kPresent, QString(), QString(), false,
                                                      false);
    w->session().Readers.select(0);
    ui().eAddrIpLect->setText(kPresent);
    ui().eAddrIPNew->setText(kNew);

    emit dm->telnet().newReaderAddressDue();
    EXPECT_EQ(ui().eAddrIPNew->text(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(ui().eAddrIpLect->text(), kNew);
    EXPECT_EQ(ui().eIPfixe->text(), kNew);
    ASSERT_EQ(w->session().Readers.count(), 1);
    EXPECT_EQ(w->session().Readers.entry(0).Ip, kNew);
    const auto items = ui().rgReader->findChildren<QRadioButton*>(QStringLiteral("rgReader_0"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first()->text(), QStringLiteral("IP - lecteur 1 (10.77.6.2)"));

    pinger->asked.clear();
    pinger->answers = {1};
    emit dm->telnet().xportRebootWaited();
    EXPECT_EQ(pinger->asked, std::deque<QString>{kNew});
    EXPECT_EQ(ui().eAddrIpLect->text(), kNew);
    EXPECT_EQ(ui().gbLectIP->title(), QStringLiteral("Lecteur IP [terminé.]"));
    EXPECT_TRUE(alerts().contains(QStringLiteral("Configuration xport: Terminé .")));
    EXPECT_TRUE(ui().bWTelnet->isEnabled());
}

// An octet typed as something other than a number is 255, as its label shows
// it, for the module's new address and for the configuration's hex fields.
TEST_F(ModuleWindow, OctetThatIsNotANumberIsTaken255)
{
    ui().eAddrIPNew->setText(QStringLiteral("192.168.x.50"));
    EXPECT_EQ(ui().lIP3->text(), QStringLiteral("255"));
    EXPECT_EQ(ui().lIP4->text(), QStringLiteral("50"));
    EXPECT_TRUE(ui().rgIP_1->isChecked());
    EXPECT_TRUE(ui().cbNetWrk->isChecked());
    ui().eIPfixe->setText(QStringLiteral("192.168.0.x"));
    EXPECT_EQ(ui().Edit6->text(), QStringLiteral(":C0:A8:00:FF"));
}

// The console is linked to another reader while it waits for the module: only
// the module, back on its own address, ends the wait.
TEST_F(ModuleWindow, RebootWaitIsNotEndedByALinkToAnotherReader)
{
    QTcpServer otherReader;
    ASSERT_TRUE(otherReader.listen(QHostAddress(kPresent), Tdm01::kReaderTcpPort));
    QTcpServer moduleAfterReboot;
    app->composition->readers().list().AddReaderEntry(kLinkIp, 1, kPresent, QString(), QString(), false,
                                                      false);
    w->session().Readers.select(0);
    ui().eAddrIpLect->setText(kPresent);
    ui().eAddrIPNew->setText(kNew);
    emit dm->telnet().newReaderAddressDue();

    dm->ConnectTcp(kPresent);
    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return dm->TcpConnected(); }),
              platform::PumpWait::Result::Done);
    pinger->answers.assign(50, 1);
    // The module comes back after a while.
    QTimer::singleShot(
        700, [&] { ASSERT_TRUE(moduleAfterReboot.listen(QHostAddress(kNew), Tdm01::kReaderTcpPort)); });
    emit dm->telnet().xportRebootWaited();

    const QString log = MemoText(*w, ui().MemoDebug);
    EXPECT_TRUE(log.contains(QStringLiteral("-Configuration xport terminée.")));
    EXPECT_TRUE(dm->TcpConnected());
    EXPECT_EQ(dm->TcpAddress(), kNew);
    EXPECT_EQ(ui().eAddrIpLect->text(), kNew) << log.toStdString();
}

// The module's reboot wait comes due while a page read waits for its reply
// (the module does not answer its ping yet, so the wait closes the link):
// it waits for the read to end, whose reply is taken, then runs.
TEST_F(ModuleWindow, RebootWaitDueDuringACommandRunsAfterIt)
{
    QTcpServer readerModule;
    ASSERT_TRUE(readerModule.listen(QHostAddress(kPresent), Tdm01::kReaderTcpPort));
    // It answers each command 300 ms later: page "AB".
    QObject::connect(&readerModule, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = readerModule.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                (void)s->readAll();
                QTimer::singleShot(300, s,
                                   [s] { s->write(BuildFrame(QByteArray::fromHex("011502414290"))); });
            });
        }
    });
    ui().eAddrIpLect->setText(kPresent);
    w->session().CurrentReader.Link = kLinkIp;
    w->setReaderNumber(1);
    pinger->answers = {0};
    pinger->answers.resize(50, 1);
    w->runner().setReplyTimeout(TestMs(3000));
    dm->telnet().setXportWaitInterval(100);
    dm->telnet().startXportWait();
    const pages::CommandResult r = w->SendCommand("1", "FD", "15", "00", "00", "0", true);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.data, QByteArray("AB"));
    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000),
                                       [&] {
                                           return MemoText(*w, ui().MemoDebug)
                                               .contains(QStringLiteral("-Configuration xport terminée."));
                                       }),
              platform::PumpWait::Result::Done);
    const QString log = MemoText(*w, ui().MemoDebug);
    const qsizetype reply = log.indexOf(QStringLiteral("<< :FD:01:15:02:41:42:90"));
    ASSERT_GE(reply, 0) << log.toStdString();
    EXPECT_LT(reply, log.indexOf(QStringLiteral(">>RebootXportWaiting"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("-TIMEOUT"))) << log.toStdString();
}

TEST_F(ModuleWindow, FixedAddressSetUpOverTelnetThenTheModuleIsFoundOnItsNewAddress)
{
    readersim::TelnetSetupEndpoint* menu = nullptr;
    SimThread sim([&](readersim::Simulator& s) {
        readersim::ReaderConfig c;
        c.number = 1;
        c.scrambling = false;
        c.rebootMs = 50;
        readersim::SimulatedReader* r = s.addReader(c);
        readersim::TcpEndpoint* tcp = s.addTcp(r, QHostAddress(kPresent), Tdm01::kReaderTcpPort);
        ASSERT_NE(tcp, nullptr);
        menu = new readersim::TelnetSetupEndpoint(r, tcp, &s);
        ASSERT_TRUE(menu->listen(QHostAddress(kPresent), 9999));
        menu->setRebootMs(300);
    });
    app->composition->readers().list().AddReaderEntry(kLinkIp, 1, kPresent, QString(), QString(), false,
                                                      false);
    w->session().Readers.select(0);
    dm->telnet().setXportWaitInterval(200);
    // Nothing on the new address yet; then the module, back from its reboot.
    pinger->answers = {0, 1};
    QStringList captions;
    QObject::connect(&dm->telnet(), &TelnetSession::telnetSessionChanged, w,
                     [&] { captions << ui().gbLectIP->title(); });

    ui().eAddrIpLect->setText(kPresent);
    ui().cClass->setCurrentIndex(0); // class A
    ui().eAddrIPNew->setText(kNew);
    ASSERT_TRUE(ui().rgIP_1->isChecked()); // "Fixe"
    ASSERT_TRUE(ui().bWTelnet->isEnabled());
    ui().bWTelnet->click();
    ASSERT_EQ(platform::PumpWait::wait(
                  20000, [&] { return alerts().contains(QStringLiteral("Configuration xport: Terminé .")); }),
              platform::PumpWait::Result::Done)
        << alerts().join('|').toStdString();

    readersim::ModuleSetup saved;
    sim.call([&](readersim::Simulator*&) { saved = menu->setup(); });
    EXPECT_EQ(saved.address, (std::array<quint8, 4>{10, 77, 6, 2}));
    EXPECT_EQ(saved.hostBits, 24);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Lecteur IP [connecté...]"),
                                     QStringLiteral("Lecteur IP [terminé.]")}));
    EXPECT_TRUE(ui().eTelNet->isHidden());
    EXPECT_EQ(ui().eAddrIpLect->text(), kNew);
    EXPECT_EQ(ui().eIPfixe->text(), kNew);
    EXPECT_EQ(ui().eAddrIPNew->text(), QStringLiteral("0.0.0.0"));
    // "Cfg Réseau" answered: unchecked, its caption green.
    EXPECT_FALSE(ui().cbNetWrk->isChecked());
    EXPECT_EQ(ui().cbNetWrk->palette().color(QPalette::WindowText), QColor(0x00, 0x8A, 0x00));
    EXPECT_EQ(w->session().Readers.entry(0).Ip, kNew);
    // The console's link is to the module on its new address.
    EXPECT_TRUE(dm->TcpConnected());
    EXPECT_EQ(dm->TcpAddress(), kNew);
    QTcpSocket old;
    old.connectToHost(kPresent, Tdm01::kReaderTcpPort);
    EXPECT_FALSE(old.waitForConnected(500));
}

class ModuleWindowTunnel : public ModuleWindow
{
protected:
    void SetUp() override
    {
        ModuleWindow::SetUp();
        sim = std::make_unique<SimThread>([this](readersim::Simulator& s) {
            readersim::ReaderConfig c;
            c.number = 1;
            c.scrambling = false;
            c.rebootMs = 50;
            reader = s.addReader(c);
            readersim::UdpEndpoint* udp = s.udp(QHostAddress(QHostAddress::AnyIPv4), kModuleUdpPort);
            ASSERT_NE(udp, nullptr);
            ASSERT_TRUE(udp->addModule(reader, {}, QHostAddress(kPresent)));
        });
        ui().jvUDPTimeOut->setValue(1);
        ui().eMac->setText(MacDashText(readersim::DefaultMac(1)));
    }

    QByteArray page(int n)
    {
        QByteArray p;
        sim->call([&](readersim::Simulator*&) { p = reader->engine().page(n); });
        return p;
    }

    std::unique_ptr<SimThread> sim;
    readersim::SimulatedReader* reader = nullptr;
};

TEST_F(ModuleWindowTunnel, IpConfigurationThroughTheTunnelRewritesPageSix)
{
    ui().cbIpFix->setChecked(false); // DHCP: no ping wait after the reboot
    ui().eIPfixe->setText(QStringLiteral("10.77.6.9"));
    ui().eMask->setText(QStringLiteral("255.255.255.0"));
    ui().eGateway->setText(QStringLiteral("10.77.6.254"));
    ASSERT_FALSE(ui().cbIpFix->isChecked());
    ASSERT_EQ(ui().lCnt->text(), QStringLiteral("20"));
    ui().bSendUDP->click();

    EXPECT_EQ(page(6), QByteArray(1, '\1') + readersim::DefaultMac(1) +
                           QByteArray::fromHex("0A4D0609FFFFFF000A4D06FE"));
    EXPECT_TRUE(alerts().contains(QStringLiteral("UDP: configuration IP ok, reboot en cours...")));
    EXPECT_EQ(ui().Edit5->text(), QString::fromLatin1(module::kRebootFrameText));
    EXPECT_TRUE(ui().bSendUDP->isEnabled());
}

// The MAC field edited by keyboard: typed in its dash form, or a wrong last
// digit taken back with backspace and typed again; the module addressed by
// the field answers.
TEST_F(ModuleWindowTunnel, MacFieldEditedByKeyboardReachesTheModule)
{
    const QString dash = MacDashText(readersim::DefaultMac(1));
    const QString colon = QLatin1Char(':') + dash.toUpper().replace(QLatin1Char('-'), QLatin1Char(':'));
    const QString wrongLast = colon.endsWith(QLatin1Char('0')) ? QStringLiteral("1") : QStringLiteral("0");
    QLineEdit* mac = ui().eMac;
    struct Case {
        const char* name;
        QString start;
        QString typed;
        int backspaces;
    };
    const Case cases[] = {
        {"dash form typed", QString(), dash, 0},
        {"last digit corrected", colon.left(17) + wrongLast, colon.right(1), 1},
        {"last byte corrected", colon.left(16) + wrongLast + wrongLast, colon.right(2), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mac->setText(c.start);
        mac->end(false);
        for (int i = 0; i < c.backspaces; ++i)
            QTest::keyClick(mac, Qt::Key_Backspace);
        QTest::keyClicks(mac, c.typed);
        EXPECT_EQ(mac->text(), colon);
        EXPECT_TRUE(module::IsValidMacText(mac->text()));
        for (platform::DesktopAlert* a : w->findChildren<platform::DesktopAlert*>())
            delete a;
        menuItem(QStringLiteral("actBip"))->trigger(); // a MAC change rebuilds the configuration frame
        ui().bSendUDP->click();
        EXPECT_TRUE(alerts().contains(QStringLiteral("UDP: OK  (37->90)")))
            << alerts().join('|').toStdString();
    }
}

// The echo through the tunnel logs the time the module took to answer.
TEST_F(ModuleWindowTunnel, EchoOverUdpLogsTheRoundTripTime)
{
    ui().cbEchoUDP->setChecked(true);
    ui().spnEchoCnt->setValue(1);
    ui().spnEchoLen->setValue(8);
    ui().spnEchoDelay->setValue(0);
    sim->stall(80);
    ui().btstEcho->click();
    w->FlushMemos();
    const QString log = ui().MemoDebug->toPlainText();
    static const QRegularExpression line(QStringLiteral("Echo \\((\\d+)ms\\), comparaison ok"));
    const QRegularExpressionMatch m = line.match(log);
    ASSERT_TRUE(m.hasMatch()) << log.toStdString();
    EXPECT_GE(m.captured(1).toInt(), 40);
    EXPECT_EQ(ui().lEchoOk->text(), QStringLiteral("1"));
}

// A configuration whose mask is not an address holds the addressing byte
// alone; it goes to the module as it stands, which answers for itself.
TEST_F(ModuleWindowTunnel, IncompleteConfigurationGoesOutAsItStands)
{
    ui().cbIpFix->setChecked(false);
    ui().eIPfixe->setText(QStringLiteral("10.77.6.9"));
    ui().eMask->setText(QStringLiteral("255.255"));
    ASSERT_EQ(ui().Edit5->text(), QStringLiteral(":A9:03:00:20:01"));
    ui().bSendUDP->click();
    QList<QByteArray> taken;
    sim->call([&](readersim::Simulator*&) {
        for (const readersim::FrameLogEntry& e : reader->engine().log())
            if (e.kind == readersim::FrameLogEntry::Kind::In)
                taken << e.frame.mid(2, 5);
    });
    EXPECT_EQ(taken, QList<QByteArray>{QByteArray::fromHex("a903002001")});
    EXPECT_FALSE(alerts().contains(QStringLiteral("UDP: configuration IP ok, reboot en cours...")));
}

TEST_F(ModuleWindowTunnel, SilentModuleIsAnErrorNotASuccess)
{
    sim->call([&](readersim::Simulator*&) { reader->engine().silenceNext(10); });
    ui().eIPfixe->setText(QStringLiteral("10.77.6.77"));
    ui().bSendUDP->click();
    EXPECT_TRUE(alerts().contains(QStringLiteral("UDP: erreur ($00)")));
    EXPECT_FALSE(alerts().contains(QStringLiteral("UDP: configuration IP ok, reboot en cours...")));
    EXPECT_TRUE(module::IsConfigFrame(ui().Edit5->text())); // no reboot sent after it
    // A command of the menu through the same tunnel once the module answers again.
    sim->call([&](readersim::Simulator*&) { reader->engine().silenceNext(0); });
    menuItem(QStringLiteral("actBip"))->trigger();
    ui().bSendUDP->click();
    EXPECT_TRUE(alerts().contains(QStringLiteral("UDP: OK  (37->90)"))) << alerts().join('|').toStdString();
}

// "send UDP" is judged by the module's reply to the command sent: a card
// event alone in its place is an error.
TEST_F(ModuleWindowTunnel, CommandAnsweredOnlyByAnEventIsAnError)
{
    const auto beepsTaken = [&] {
        int n = 0;
        sim->call([&](readersim::Simulator*&) {
            for (const readersim::FrameLogEntry& e : reader->engine().log())
                n += e.kind == readersim::FrameLogEntry::Kind::In &&
                     e.frame.mid(1, 2) == QByteArray::fromHex("0137");
        });
        return n;
    };
    sim->call([&](readersim::Simulator*&) { reader->engine().answerWithEvent(0x37, 0x17); });
    menuItem(QStringLiteral("actBip"))->trigger();
    ui().bSendUDP->click();
    EXPECT_EQ(beepsTaken(), 1);
    EXPECT_TRUE(alerts().contains(QStringLiteral("UDP: erreur ($00)"))) << alerts().join('|').toStdString();
    EXPECT_FALSE(alerts().contains(QStringLiteral("UDP: OK  (37->90)")));
    EXPECT_FALSE(w->runner().replyOk());

    for (platform::DesktopAlert* a : w->findChildren<platform::DesktopAlert*>())
        delete a;
    ui().bSendUDP->click();
    EXPECT_EQ(beepsTaken(), 2);
    EXPECT_TRUE(alerts().contains(QStringLiteral("UDP: OK  (37->90)"))) << alerts().join('|').toStdString();
}

// A module on a thread of its own that answers each tunnel request with its
// reply (status 90, data "UDP"), after a card removal when asked to.
class TunnelModule
{
public:
    std::atomic<bool> eventFirst{false};

    TunnelModule()
    {
        thread_.reset(QThread::create([this] { run(); }));
        thread_->start();
        while (!ready_)
            QThread::msleep(1);
    }
    ~TunnelModule()
    {
        stop_ = true;
        thread_->wait();
    }
    TunnelModule(const TunnelModule&) = delete;
    TunnelModule& operator=(const TunnelModule&) = delete;

    [[nodiscard]] bool bound() const { return bound_; }
    // The instruction of each frame taken, in order.
    [[nodiscard]] QByteArray instructions() const
    {
        const QMutexLocker lock(&mutex_);
        return instructions_;
    }

private:
    void run()
    {
        QUdpSocket socket;
        bound_ = socket.bind(QHostAddress::AnyIPv4, kModuleUdpPort);
        ready_ = true;
        while (bound_ && !stop_) {
            if (!socket.waitForReadyRead(20))
                continue;
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                const QByteArray b = d.data();
                if (b.size() < 13 || quint8(b[3]) != kTunnelRequestCode)
                    continue;
                {
                    const QMutexLocker lock(&mutex_);
                    instructions_ += b.at(12);
                }
                const QByteArray head = QByteArray::fromHex("000000f9") + b.mid(4, 6);
                if (eventFirst)
                    socket.writeDatagram(head + BuildFrame(QByteArray::fromHex("01170090")),
                                         d.senderAddress(), quint16(d.senderPort()));
                QByteArray reply =
                    b.mid(11, 2) + QByteArray::fromHex("03") + "UDP" + QByteArray::fromHex("90");
                socket.writeDatagram(head + BuildFrame(reply), d.senderAddress(), quint16(d.senderPort()));
            }
        }
    }

    std::unique_ptr<QThread> thread_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> bound_{false};
    mutable QMutex mutex_;
    QByteArray instructions_;
};

// What comes while the tunnel's reply waits out its pause: a frame on the
// reader's TCP link, a reader connecting to the TCP server, a resynchronisation
// falling due. The tunnel waits for its own reply from the module, and
// counts as a command in flight: nothing else starts inside it.
TEST_F(ModuleWindow, TunnelTakesOnlyTheModulesReply)
{
    TunnelModule module;
    ASSERT_TRUE(module.bound());
    ui().jvUDPTimeOut->setValue(1);
    ui().eMac->setText(MacDashText(readersim::DefaultMac(1)));
    ui().cbVersionAuto->setChecked(false);
    // The reader's TCP link, connected.
    QTcpServer readerModule;
    ASSERT_TRUE(readerModule.listen(QHostAddress(kPresent), Tdm01::kReaderTcpPort));
    dm->ConnectTcp(kPresent);
    ASSERT_EQ(platform::PumpWait::wait(
                  TestMs(10000), [&] { return dm->TcpConnected() && readerModule.hasPendingConnections(); }),
              platform::PumpWait::Result::Done);
    std::unique_ptr<QTcpSocket> linkPeer(readerModule.nextPendingConnection());
    // A reader on the TCP server that answers its greeting "SRV", status 6A.
    dm->servers().SetServerAddress(QHostAddress(kPresent));
    ASSERT_TRUE(dm->servers().SetTcpServerActive(true, 0));
    QTcpSocket serverPeer;
    QObject::connect(&serverPeer, &QTcpSocket::readyRead, [&] {
        while (serverPeer.canReadLine()) {
            (void)serverPeer.readLine();
            serverPeer.write(BuildFrame(QByteArray::fromHex("01e003535256") + QByteArray::fromHex("6a")) +
                             "\r\n");
            serverPeer.flush();
        }
    });
    const auto log = [&] { return MemoText(*w, ui().MemoDebug); };
    // "Bip" through the tunnel: the module's reply judged good.
    const auto bipOk = [&] {
        for (platform::DesktopAlert* a : w->findChildren<platform::DesktopAlert*>())
            delete a;
        menuItem(QStringLiteral("actBip"))->trigger();
        ui().bSendUDP->click();
        const bool ok = alerts().contains(QStringLiteral("UDP: OK  (37->90)"));
        EXPECT_TRUE(ok) << alerts().join('|').toStdString();
        return ok;
    };
    // The log shows text past from, within a ceiling.
    const auto logs = [&](qsizetype from, const QString& text, int ms) {
        return platform::PumpWait::wait(ms, [&] { return log().mid(from).contains(text); }) ==
               platform::PumpWait::Result::Done;
    };

    {
        SCOPED_TRACE("a frame on the reader's link");
        // In the link's buffer before the tunnel starts: read in the first pause.
        module.eventFirst = true;
        linkPeer->write(BuildFrame(QByteArray::fromHex("0137034c4e4b6a")));
        ASSERT_TRUE(linkPeer->waitForBytesWritten(1000));
        const qsizetype from = log().size();
        (void)bipOk();
        ASSERT_TRUE(logs(from, QStringLiteral("<< :FD:01:37:03:4C:4E:4B:6A"), TestMs(5000)));
        module.eventFirst = false;
    }
    {
        SCOPED_TRACE("a reader greeted over the TCP server");
        ASSERT_TRUE(dm->udpMode()); // the synchronisation goes through the tunnel
        serverPeer.connectToHost(QHostAddress(kPresent), dm->servers().tcpServer().port());
        ASSERT_TRUE(serverPeer.waitForConnected(5000));
        const qsizetype from = log().size();
        const qsizetype before = module.instructions().size();
        w->Synchronise(1);
        EXPECT_TRUE(w->runner().replyOk());
        EXPECT_EQ(module.instructions().mid(before), QByteArray::fromHex("e0"));
        // The greeting gets the server reader's reply, after the tunnel.
        ASSERT_TRUE(logs(from, QStringLiteral("<< :FD:01:E0:03:53:52:56:6A"), TestMs(5000)));
        EXPECT_FALSE(log().mid(from).contains(QStringLiteral("-TIMEOUT"))) << log().mid(from).toStdString();
    }
    {
        SCOPED_TRACE("the module's reboot wait due");
        pinger->answers.assign(50, 1);
        ui().eAddrIpLect->setText(kPresent);
        dm->telnet().setXportWaitInterval(1);
        dm->telnet().startXportWait();
        const qsizetype from = log().size();
        (void)bipOk();
        ASSERT_TRUE(logs(from, QStringLiteral("-Configuration xport terminée."), TestMs(30000)));
        // It ran once the tunnel's exchange had ended.
        const QString since = log().mid(from);
        const qsizetype reply = since.indexOf(QStringLiteral("<< :FD:01:37:03:55:44:50:90"));
        ASSERT_GE(reply, 0) << since.toStdString();
        EXPECT_LT(reply, since.indexOf(QStringLiteral(">>RebootXportWaiting"))) << since.toStdString();
    }
}

// "scan" of the UDP client runs the reader discovery's scan on each
// broadcast address, against one simulated module that also takes the
// reader's TCP link. A module answering with the MAC every module is shipped
// with (00-20-4A-CA-25-B0) is not one found: nobody answers then.
class ModuleWindowScan : public ModuleWindow
{
protected:
    static QByteArray shippedMac() { return QByteArray::fromHex("00204ACA25B0"); }

    void startModule(const QByteArray& mac)
    {
        sim = std::make_unique<SimThread>([this, mac](readersim::Simulator& s) {
            readersim::ReaderConfig c;
            c.number = 1;
            c.scrambling = false;
            reader = s.addReader(c);
            readersim::UdpEndpoint* udp = s.udp(QHostAddress(QHostAddress::AnyIPv4), kModuleUdpPort);
            ASSERT_NE(udp, nullptr);
            ASSERT_TRUE(udp->addModule(reader, mac, QHostAddress(kPresent)));
            ASSERT_NE(s.addTcp(reader, QHostAddress(kPresent), TcpLink::kReaderPort), nullptr);
        });
        ui().jvUDPTimeOut->setValue(1);
        // The reader's TCP link is up before the scan.
        w->session().CurrentReader.Link = 1;
        ASSERT_TRUE(w->runner().ConnectTcpReader(kPresent));
        ASSERT_TRUE(dm->TcpConnected());
    }

    QStringList taken()
    {
        QStringList out;
        sim->call([&](readersim::Simulator*&) { out = readersim::TakenCommands(reader->engine().log()); });
        return out;
    }

    QStringList debugLines() { return MemoText(*w, ui().MemoDebug).split(QLatin1Char('\n')); }
    QStringList statusLines() { return MemoText(*w, ui().MainMemo).split(QLatin1Char('\n')); }
    // Where the line saying text is (after its time stamp, if any); -1 when none.
    static qsizetype lineOf(const QStringList& lines, const QString& text)
    {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i] == text || lines[i].endsWith(QLatin1Char(' ') + text))
                return i;
        return -1;
    }

    std::unique_ptr<SimThread> sim;
    readersim::SimulatedReader* reader = nullptr;
};

// One module answers: its lines, in the discovery's order, and the fields
// and link the discovery leaves.
TEST_F(ModuleWindowScan, AnsweringModuleGivesTheDiscoveryLines)
{
    startModule({});
    const QString mac = MacDashText(readersim::DefaultMac(1));
    ui().eMac->setText(QStringLiteral("00-20-4A-11-22-33")); // an earlier module
    ui().bScanMac->click();

    const QString seen = kPresent + QStringLiteral(" (") + mac + QLatin1Char(')');
    const QStringList debug = debugLines();
    const qsizetype search = lineOf(debug, QStringLiteral("recherche lecteur - broadcast 10.77.6.255"));
    const qsizetype found = lineOf(debug, QStringLiteral("-scan IP: ") + seen);
    ASSERT_GE(search, 0) << debug.join('|').toStdString();
    EXPECT_GT(found, search) << debug.join('|').toStdString();
    const QStringList status = statusLines();
    const qsizetype answer = lineOf(status, QStringLiteral("< IP: ") + seen);
    const qsizetype count = lineOf(status, QStringLiteral("scan \"10.77.6.255\" : 1"));
    const qsizetype listed = lineOf(status, QStringLiteral("trouvé ") + kPresent);
    ASSERT_GE(answer, 0) << status.join('|').toStdString();
    EXPECT_GT(count, answer);
    EXPECT_GT(listed, count);

    ASSERT_EQ(ui().lbMacs->count(), 1);
    EXPECT_EQ(ui().lbMacs->item(0)->text(), mac);
    EXPECT_EQ(ui().eMac->text(),
              QLatin1Char(':') + mac.toUpper().replace(QLatin1Char('-'), QLatin1Char(':')));
    EXPECT_EQ(ui().eIPfixe->text(), kPresent);
    EXPECT_EQ(ui().eAddrIpLect->text(), kPresent);
    // The reader's TCP link is closed and the link is the network's.
    EXPECT_FALSE(dm->TcpConnected());
    EXPECT_EQ(w->session().CurrentReader.Link, -1);
}

// Nobody answers: the MAC field says so ("MAC"), and every send through the
// tunnel stops at it: the module that answered before takes nothing.
TEST_F(ModuleWindowScan, NoModuleAnsweringLeavesNoMacToSendTo)
{
    startModule(shippedMac());
    const QString earlier = QStringLiteral(":00:20:4A:CA:25:B0"); // what the field held
    struct Click {
        const char* name;
        std::function<void()> click;
        const char* refusal;
    };
    const Click clicks[] = {
        {"send UDP",
         [&] {
             menuItem(QStringLiteral("actBip"))->trigger();
             ui().bSendUDP->click();
         },
         module::kNoMacText},
        {"2. Init Com", [&] { ui().bStep2->click(); }, module::kNoMacText},
        {"4. Envoi Config",
         [&] {
             ui().cbIpFix->setChecked(false);
             ui().bStep4->click();
         },
         module::kNoMacText},
        {"Info Connexion", [&] { ui().bInfoCnx->click(); }, module::kNoMacText},
        {"echo", [&] { ui().btstEcho->click(); }, "adresse MAC non définie"},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.name);
        ui().eMac->setText(earlier);
        ui().bScanMac->click();
        EXPECT_EQ(ui().eMac->text(), QStringLiteral("MAC"));
        EXPECT_EQ(ui().lbMacs->count(), 0);
        EXPECT_GE(lineOf(statusLines(), QStringLiteral("scan \"10.77.6.255\" : 0")), 0);
        prompter.clear();
        c.click();
        ASSERT_FALSE(prompter.asked().empty());
        EXPECT_EQ(prompter.asked().front().text, QString::fromUtf8(c.refusal));
        EXPECT_EQ(taken().join(QLatin1Char(',')).toStdString(), "");
    }

    // The scan test shows what the scan left.
    ui().eMac->setText(earlier);
    ui().spnUDP->setValue(1);
    ui().btstUDP->click();
    EXPECT_EQ(ui().Label34->text(), QStringLiteral("MAC"));
    EXPECT_EQ(ui().Label33->text(), QStringLiteral("1"));
}

// "timeout udp (s)" as it is when the scan runs: raised after the window was
// built, the silent wait lasts up to the scan's 2000 ms bound, not 1 s.
TEST_F(ModuleWindowScan, ScanWaitsForTheUdpTimeOutAsItIsNow)
{
    startModule(shippedMac());
    ui().jvUDPTimeOut->setValue(3);
    QElapsedTimer t;
    t.start();
    ui().bScanMac->click();
    EXPECT_GE(t.elapsed(), 1900);
    EXPECT_LT(t.elapsed(), TestMs(30000)); // a hang
}

} // namespace

TEST_F(ModuleWindowTunnel, StepSixScansForTheModules)
{
    ui().JvPageControl1->setCurrentIndex(1);
    ui().Button8->click(); // "6. Scan"
    EXPECT_EQ(ui().JvPageControl1->currentIndex(), 0);
    ASSERT_EQ(ui().lbMacs->count(), 1);
    EXPECT_EQ(ui().lbMacs->item(0)->text(), MacDashText(readersim::DefaultMac(1)));
    EXPECT_TRUE(module::IsValidMacText(ui().eMac->text()));
    EXPECT_EQ(ui().eAddrIpLect->text(), kPresent);
    w->FlushMemos();
    EXPECT_TRUE(ui().MainMemo->toPlainText().contains(QStringLiteral("scan \"10.77.6.255\" : 1")));
}

// The frame fields span the tab: a configuration frame shows whole. A longer
// one is kept whole and shown from its start (the instruction, not the last
// bytes), and the data field being typed in keeps its cursor where the user types.
TEST_F(ModuleWindow, FrameFieldsKeepTheWholeFrameAndShowItsStart)
{
    w->show();
    ui().JvPageControl1->setCurrentWidget(ui().tsDivers);
    ui().JvPageControl2->setCurrentWidget(ui().tsUdpClient);
    QLineEdit* data = ui().eData2;
    QLineEdit* frame = ui().Edit5;
    // The whole text in the field, with room for its frame and margins.
    const auto fits = [](const QLineEdit* e) {
        return QFontMetrics(e->font()).horizontalAdvance(e->text()) + 8 <= e->width();
    };
    // A longer one is drawn as it is drawn with the cursor at its start.
    const auto showsStart = [](QLineEdit* e) {
        const QImage shown = e->grab().toImage();
        const int cursor = e->cursorPosition();
        e->setCursorPosition(0);
        const QImage start = e->grab().toImage();
        e->setCursorPosition(cursor);
        return shown == start;
    };
    const QString head = QStringLiteral(":A9:03:00:20");

    // Built from the configuration fields.
    ui().eMac->setText(QStringLiteral("00-20-4A-11-22-33"));
    ui().eIPfixe->setText(QStringLiteral("10.77.6.9"));
    ASSERT_EQ(ui().lCnt->text(), QStringLiteral("20"));
    EXPECT_EQ(frame->text(), head + data->text());
    EXPECT_TRUE(fits(data));
    EXPECT_TRUE(fits(frame));

    // Filled from a frame text (the "Commandes" menu's way), longer than the fields.
    const QString bytes = QStringLiteral(":00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF");
    const QString longData = bytes + bytes + bytes;
    w->FrameTextToFields(QStringLiteral(":11:00:00:30") + longData);
    EXPECT_EQ(data->text(), longData);
    EXPECT_EQ(frame->text(), QStringLiteral(":11:00:00:30") + longData);
    ASSERT_FALSE(fits(data));
    ASSERT_FALSE(fits(frame));
    EXPECT_TRUE(showsStart(data));
    EXPECT_TRUE(showsStart(frame));

    // Typed, in lower case with dashes, then corrected in the middle.
    data->setFocus();
    data->clear();
    QTest::keyClicks(data, QStringLiteral("00-11-22-33-44-55-66-77-88-99-aa-bb-cc-dd-ee-ff"));
    EXPECT_EQ(data->text(), bytes.mid(1));
    EXPECT_EQ(frame->text(), QStringLiteral(":11:00:00:30") + bytes);
    EXPECT_TRUE(showsStart(frame));
    data->setCursorPosition(3);
    QTest::keyClicks(data, QStringLiteral("0a:"));
    EXPECT_EQ(data->text(), QStringLiteral("00:0A:") + bytes.mid(4));
    EXPECT_EQ(frame->text(), QStringLiteral(":11:00:00:30:00:0A") + bytes.mid(3));
    w->hide();
}
