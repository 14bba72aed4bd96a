// The module set-up and the IP configuration against the simulated module, in
// a network namespace of the test's own holding 10.77.5.1/24 (the module's
// present address) and 10.77.5.2/24 (its new one) on lo.
#include "test_time.h"

#include "module_window.h"
#include "print_helpers.h"
#include "sim_thread.h"

#include "module/ip_config.h"
#include "module/tunnel_sender.h"

#include "link/frame_codec.h"
#include "readers/udp_datagrams.h"
#include "readersim/reader_config.h"
#include "readersim/simulated_reader.h"
#include "readersim/tcp_endpoint.h"
#include "readersim/telnet_setup.h"
#include "readersim/udp_endpoint.h"

#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

using namespace module;

namespace
{

// The simulator opens the reader's port 10001 and the Telnet menu's port 9999 on this address, and
// the tunnel fixture registers its module here.
const QString kPresent = QStringLiteral("10.77.5.1");
// The address the first test moves the reader to; the console must list the reader there
// afterwards.
const QString kNew = QStringLiteral("10.77.5.2");
// Broadcast of the /24 holding both addresses; the tunnel fixture sends to it and gives it as the
// console's only broadcast address.
const QString kBroadcast = QStringLiteral("10.77.5.255");

// Reachability as the console's ping would see it: the module's TCP port.
class TcpProbePinger final : public platform::Pinger
{
public:
    // Every address the console asked about, appended in call order.
    QStringList asked;
    // Answers 1 when a TCP connection to port 10001 opens within the smaller of timeoutMs and 500
    // ms, else 0, so it never returns an empty optional; the third argument is ignored. Example:
    // timeoutMs 2000 waits at most 500 ms.
    std::optional<int> ping(const QString& address, int timeoutMs, int) override
    {
        asked << address;
        // A fresh socket per probe, destroyed at the end of the call, so no probe connection stays
        // open.
        QTcpSocket s;
        s.connectToHost(address, 10001);
        return s.waitForConnected(qMin(timeoutMs, 500)) ? 1 : 0;
    }
};

// Reader number 1; the tunnel fixture names its module through DefaultMac(1) in the MAC field and
// in the expected page 6. Scrambling is off and the reboot takes 50 ms.
readersim::ReaderConfig clearReader()
{
    readersim::ReaderConfig c;
    c.number = 1;
    c.scrambling = false;
    c.rebootMs = 50;
    return c;
}

// One answer of the console to one prompt of the module.
struct Exchange {
    // Text that must appear somewhere in the module's output line, not the whole line.
    const char* prompt;
    // Lines the console must send next, each compared after the "in " prefix; an empty entry
    // expects the line "in " alone.
    QStringList answers;
};

// The prompts in the simulator's transcript, each followed by its answers.
void expectTranscript(const QStringList& transcript, const std::vector<Exchange>& expected)
{
    // One position shared by all exchanges, so the prompts must appear in the given order; lines
    // other than "out " ones are skipped only while looking for the next prompt.
    int at = 0;
    for (const Exchange& e : expected) {
        while (at < transcript.size() && !transcript.at(at).startsWith(QLatin1String("out ")))
            ++at;
        // ASSERT here returns from this helper only; the calling test goes on with the failure
        // recorded.
        ASSERT_LT(at, transcript.size()) << "missing prompt " << e.prompt;
        EXPECT_TRUE(transcript.at(at).contains(QString::fromLatin1(e.prompt)))
            << transcript.at(at).toStdString() << " instead of " << e.prompt;
        ++at;
        // The answers must follow their prompt directly, one "in " line each, with nothing between
        // them.
        for (const QString& a : e.answers) {
            ASSERT_LT(at, transcript.size());
            EXPECT_EQ(transcript.at(at), QStringLiteral("in ") + a) << "answer to " << e.prompt;
            ++at;
        }
    }
    // Any line left after the last exchange, a further prompt or an extra answer, fails; they are
    // joined with '|' in the message.
    EXPECT_EQ(at, transcript.size()) << "more than expected: "
                                     << transcript.mid(at).join(QLatin1Char('|')).toStdString();
}

} // namespace

TEST(ModuleSetupOverTelnet, FixedAddressClassAAnsweredPromptByPromptThenReconnectedAndListed)
{
    // Parented to the Simulator and read later only inside sim.call.
    readersim::TelnetSetupEndpoint* menu = nullptr;
    // An ASSERT inside this lambda returns from the lambda only, not from the test.
    SimThread sim([&](readersim::Simulator& s) {
        readersim::SimulatedReader* r = s.addReader(clearReader());
        // The reader's command port; the pinger and the TCP hooks below use the same port 10001.
        readersim::TcpEndpoint* tcp = s.addTcp(r, QHostAddress(kPresent), 10001);
        ASSERT_NE(tcp, nullptr);
        menu = new readersim::TelnetSetupEndpoint(r, tcp, &s);
        ASSERT_TRUE(menu->listen(QHostAddress(kPresent), 9999));
        // The menu's own reboot time after saving, apart from the reader's 50 ms.
        menu->setRebootMs(300);
    });

    ModuleWindow win;
    TcpProbePinger pinger;
    QTcpSocket link;
    // Peer address seen when onDetect runs, to show the listing went to the new address.
    QString listedFrom;
    QByteArray listingReply;
    // Group box title recorded after each Telnet status change.
    QStringList captions;
    // Each (from, to) pair the console reports when it swaps the reader's address.
    std::vector<std::pair<QString, QString>> replaced;
    // Set by onDetect whether or not the link was up, so the wait below ends either way and the
    // checks after it show what failed.
    bool finished = false;
    win.s.pinger = &pinger;
    // Console delays pump the event loop instead of blocking, so sockets and timers keep running
    // while the console waits.
    win.console.onDelay = [](int ms) { (void)platform::PumpWait::wait(ms); };
    win.console.selected = true;
    win.tcp.isConnectedTo = [&](const QString& a) {
        return link.state() == QAbstractSocket::ConnectedState && link.peerName() == a;
    };
    // Opens the reader link on 10001 and reports whether it connected within one second.
    win.tcp.onConnect = [&](const QString& a) {
        link.connectToHost(a, 10001);
        return link.waitForConnected(1000);
    };
    win.tcp.onClose = [&] { link.abort(); };
    win.console.onReplaceAddress = [&](const QString& from, const QString& to) {
        replaced.emplace_back(from, to);
    };
    // Sends one listing frame and reads until at least six bytes have come or a read finds no data
    // within a second.
    win.console.onDetect = [&] {
        if (link.state() == QAbstractSocket::ConnectedState) {
            listedFrom = link.peerAddress().toString();
            link.write(BuildFrame(QByteArray::fromHex("0054000000")));
            while (listingReply.size() < 6 && link.waitForReadyRead(1000))
                listingReply += link.readAll();
        }
        finished = true;
    };
    ModuleSetupController& c = *win.start().setup;
    // The Telnet bytes go to the set-up controller, which answers the module's prompts.
    QObject::connect(&win.telnet, &TelnetClient::dataAvailable, &c,
                     &ModuleSetupController::IdTelnetDataAvailable);
    // What the communication module does on the Telnet link's status.
    QObject::connect(&win.telnet, &TelnetClient::status, &c, [&](int code) {
        if (code == TelnetClient::Connected) {
            c.showTelnetSession(true);
        } else if (code == TelnetClient::Disconnected) {
            c.showTelnetSession(false);
            c.applyNewReaderAddress();
            QTimer::singleShot(400, &c, &ModuleSetupController::rebootXportWaiting);
        }
        // Recorded for both codes, which gives the two captions checked below.
        captions << win.w.gbLectIP->title();
    });

    win.w.eAddrIpLect->setText(kPresent);
    // With class A the console answers 24 host bits, as the transcript below expects.
    win.w.cClass->setCurrentIndex(0); // class A
    win.w.eAddrIPNew->setText(kNew);
    // The form's defaults are preconditions: the IP choice and the network part checked, the
    // Telnet write button enabled.
    ASSERT_TRUE(win.w.rgIP_1->isChecked());
    ASSERT_TRUE(win.w.cbNetWrk->isChecked());
    ASSERT_TRUE(win.w.bWTelnet->isEnabled());
    win.w.bWTelnet->click();

    // Up to 20 s for the menu, the save, the reconnect and the listing; onDetect sets finished.
    ASSERT_EQ(platform::PumpWait::wait(20000, [&] { return finished; }), platform::PumpWait::Result::Done);

    QStringList transcript;
    readersim::ModuleSetup saved;
    sim.call([&](readersim::Simulator*&) {
        transcript = menu->transcript();
        saved = menu->setup();
    });
    expectTranscript(transcript, {
                                     {"Press Enter for Setup Mode", {""}},
                                     {"Change Setup:", {"0"}},
                                     {"IP Address : (010) .(077) .(005) .(001) ", {"10", "77", "5", "2"}},
                                     {"Set Gateway IP Address (N) ?", {""}},
                                     {"Netmask: Number of Bits for Host Part (0=default) (8)", {"24"}},
                                     {"Set DNS Server IP addr  (N) ?", {""}},
                                     {"Change Telnet/Web Manager password (N) ?", {""}},
                                     {"Change DHCP device name (not set) ? (N) ?", {""}},
                                     {"Enable DHCP FQDN option", {""}},
                                     {"Change Setup:", {"9"}},
                                 });
    // The module saved the new address and the host bits, not just received them.
    EXPECT_EQ(saved.address, (std::array<quint8, 4>{10, 77, 5, 2}));
    EXPECT_EQ(saved.hostBits, 24);

    // The four octets go out as one reply with a CR after each, while the transcript holds them as
    // four lines.
    EXPECT_TRUE(win.logged(QStringLiteral("RAW <\"IP Address :\" -> \"10\r77\r5\r2\r\"")));
    EXPECT_TRUE(win.logged(QStringLiteral("RAW <\"Change Setup:\" -> \"9\r\"")));
    EXPECT_TRUE(win.logged(QStringLiteral("-ARX connecté, listage...")));
    EXPECT_TRUE(win.alerted(QStringLiteral("Terminé .")));
    // One caption per status change: connected, then finished after the disconnect.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Lecteur IP [connecté...]"),
                                     QStringLiteral("Lecteur IP [terminé.]")}));
    EXPECT_EQ(win.w.gbLectIP->title(), QStringLiteral("Lecteur IP [terminé.]"));
    EXPECT_TRUE(win.w.bWTelnet->isEnabled());
    EXPECT_FALSE(win.w.cbNetWrk->isChecked()); // consumed

    // The reader's address changed only once the module answered there.
    ASSERT_EQ(replaced.size(), 1u);
    // Exactly one swap, from the present address to the new one.
    EXPECT_EQ(replaced.front(), std::make_pair(kPresent, kNew));
    EXPECT_EQ(win.w.eAddrIpLect->text(), kNew);
    EXPECT_EQ(win.w.eIPfixe->text(), kNew);
    // The new-address field is reset once it has been used.
    EXPECT_EQ(win.w.eAddrIPNew->text(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(listedFrom, kNew);
    // The reply to the listing frame must decode as a successful command.
    const pages::CommandResult listed = ResultOfReplyFrame(listingReply);
    EXPECT_TRUE(listed.ok) << listingReply.toHex().toStdString();

    // Nothing is left on the old address.
    QTcpSocket old;
    old.connectToHost(kPresent, 10001);
    EXPECT_FALSE(old.waitForConnected(500));
}

// The module asks for a password that is not in the console's table; the operator types it, the
// module receives it, and the console log shows only its masked echo.
TEST(ModuleSetupOverTelnet, APasswordTypedByTheOperatorStaysOutOfTheLog)
{
    readersim::TelnetSetupEndpoint* menu = nullptr;
    SimThread sim([&](readersim::Simulator& s) {
        readersim::SimulatedReader* r = s.addReader(clearReader());
        readersim::TcpEndpoint* tcp = s.addTcp(r, QHostAddress(kPresent), 10001);
        menu = new readersim::TelnetSetupEndpoint(r, tcp, &s);
        readersim::ModuleSetup setup;
        // A password in the module's setup makes its menu ask for one.
        setup.password = "s3cretPw";
        menu->setSetup(setup);
        ASSERT_TRUE(menu->listen(QHostAddress(kPresent), 9999));
    });
    ModuleWindow win;
    ModuleSetupController& c = *win.start().setup;
    QObject::connect(&win.telnet, &TelnetClient::dataAvailable, &c,
                     &ModuleSetupController::IdTelnetDataAvailable);
    // Holds whether the latest status was Disconnected, since each status overwrites it.
    bool closed = false;
    QObject::connect(&win.telnet, &TelnetClient::status,
                     [&](int code) { closed = code == TelnetClient::Disconnected; });
    win.telnet.setHost(kPresent);
    // The session is begun before the connection, so the first prompt already finds it running.
    c.session().begin(SetupChoices{}); // nothing to change: the menu is validated
    ASSERT_TRUE(win.telnet.connectAndWait(3000));
    // Waits until the module's password prompt shows up in the joined log.
    ASSERT_EQ(platform::PumpWait::wait(
                  5000, [&] { return win.logs.join(QString()).contains(QStringLiteral("Password")); }),
              platform::PumpWait::Result::Done);
    // The module's password is not in the table: the operator types it.
    win.w.eTelNet->setText(QStringLiteral("s3cretPw"));
    // Sends the field's text to the module as a typed line.
    c.bSendTelNetClick();
    // The link closes once the menu has been left.
    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return closed; }),
              platform::PumpWait::Result::Done);

    QStringList transcript;
    sim.call([&](readersim::Simulator*&) { transcript = menu->transcript(); });
    EXPECT_TRUE(transcript.contains(QStringLiteral("in s3cretPw"))); // the module got it
    EXPECT_TRUE(transcript.contains(QStringLiteral("in 9")));        // and the menu went on
    // All log lines joined, so the password would be found in any of them.
    const QString log = win.logs.join(QLatin1Char('\n'));
    EXPECT_FALSE(log.contains(QStringLiteral("s3cretPw"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("********"))); // its echo, masked
}

class IpConfigThroughTunnel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim_ = std::make_unique<SimThread>([this](readersim::Simulator& s) {
            reader_ = s.addReader(clearReader());
            // Bound to every IPv4 address at the module port, so datagrams to the broadcast
            // address reach it.
            readersim::UdpEndpoint* udp = s.udp(QHostAddress(QHostAddress::AnyIPv4), kModuleUdpPort);
            ASSERT_NE(udp, nullptr);
            // Registers the reader's module behind the endpoint with the present address.
            ASSERT_TRUE(udp->addModule(reader_, {}, QHostAddress(kPresent)));
        });
        UdpOptions o;
        // Short waits per request and in total, so tests where the module stays silent end within
        // about a second.
        o.selectTimeoutMs = 300;
        o.totalMs = 800;
        tunnel_ = std::make_unique<UdpTunnelSender>(kBroadcast, o);
        // Set before start, so the controllers built there use this tunnel.
        win_.s.tunnel = tunnel_.get();
        win_.console.broadcasts = QStringList{kBroadcast};
        win_.start();
        // The MAC field names reader 1's module in dash form, the same MAC expected in page 6.
        win_.w.eMac->setText(MacDashText(readersim::DefaultMac(1)));
    }

    // Reads page n of the reader's engine inside sim_->call and returns a copy.
    QByteArray page(int n)
    {
        QByteArray p;
        sim_->call([&](readersim::Simulator*&) { p = reader_->engine().page(n); });
        return p;
    }

    QByteArray expectedPage6(const char* addressMaskGateway)
    {
        return QByteArray(1, '\0') + readersim::DefaultMac(1) + QByteArray::fromHex(addressMaskGateway);
    }

    std::unique_ptr<SimThread> sim_;
    readersim::SimulatedReader* reader_ = nullptr;
    std::unique_ptr<UdpTunnelSender> tunnel_;
    // Members are destroyed in reverse order: the window first, then the tunnel it points to, then
    // the simulator thread.
    ModuleWindow win_;
};

TEST_F(IpConfigThroughTunnel, FixedAddressWritesPageSixAndRebootsTheReader)
{
    // Address, mask and gateway typed here make up the last twelve bytes of page 6.
    win_.w.eIPfixe->setText(QStringLiteral("192.168.0.9"));
    win_.w.eMask->setText(QStringLiteral("255.255.255.0"));
    win_.w.eGateway->setText(QStringLiteral("0.0.0.0"));
    ASSERT_EQ(win_.w.lCnt->text(), QStringLiteral("20"));
    win_.w.bSendUDP->click();

    EXPECT_EQ(page(6), expectedPage6("C0A80009FFFFFF0000000000"));
    EXPECT_TRUE(win_.alerted(QStringLiteral("configuration IP ok, reboot en cours...")));
    EXPECT_EQ(win_.w.Edit5->text(), QString::fromLatin1(kRebootFrameText)); // the reboot went out after it
    EXPECT_TRUE(win_.pauses.contains(6000));
    // The button is enabled again once the write has ended.
    EXPECT_TRUE(win_.w.bSendUDP->isEnabled());
}

TEST_F(IpConfigThroughTunnel, NoTunnelReplyIsAnErrorNotASuccess)
{
    // The engine gives no reply to its next 10 requests, so the configuration request goes
    // unanswered.
    sim_->call([&](readersim::Simulator*&) { reader_->engine().silenceNext(10); });
    win_.w.eIPfixe->setText(QStringLiteral("192.168.0.77"));
    win_.w.bSendUDP->click();
    // A missing reply is reported as an error, and the success alert never appears.
    EXPECT_TRUE(win_.alerted(QStringLiteral("erreur ($00)")));
    EXPECT_FALSE(win_.alerted(QStringLiteral("configuration IP ok, reboot en cours...")));
    EXPECT_TRUE(IsConfigFrame(win_.w.Edit5->text())); // no reboot sent after it
}

TEST_F(IpConfigThroughTunnel, AnEventInPlaceOfTheReplyIsAnError)
{
    // The engine answers the next request with an event frame in place of its reply.
    sim_->call([&](readersim::Simulator*&) { reader_->engine().answerWithEvent(0xA9, 0x17); });
    win_.w.eIPfixe->setText(QStringLiteral("192.168.0.77"));
    win_.w.bSendUDP->click();
    EXPECT_TRUE(win_.alerted(QStringLiteral("erreur ($00)")));
    EXPECT_FALSE(win_.alerted(QStringLiteral("configuration IP ok, reboot en cours...")));
    EXPECT_TRUE(IsConfigFrame(win_.w.Edit5->text())); // no reboot sent after it
}

TEST_F(IpConfigThroughTunnel, TheWizardDrivesTheSameWrite)
{
    // The hook fills the pages in order, fixed choice, address, mask and gateway, and must end on
    // the End page; returning Accepted makes the console take the values.
    win_.s.runWizard = [](IpWizard& wizard) {
        wizard.show();
        wizard.next(); // "Fixe ou dynamique"
        wizard.fixedButton()->setChecked(true);
        wizard.next(); // "Adresse IP"
        wizard.eWIPfixe()->setText(QStringLiteral("10.1.2.3"));
        wizard.next();
        wizard.eWMask()->setText(QStringLiteral("255.0.0.0"));
        wizard.next();
        wizard.eWGateway()->setText(QStringLiteral("10.0.0.254"));
        wizard.next();
        EXPECT_EQ(wizard.currentId(), IpWizard::End);
        return int(QDialog::Accepted);
    };
    // Rebuild the controller with the wizard driver.
    UdpClientController& c = *win_.start().udpClient;
    // Copies the wizard's address into the form.
    c.bWizardClick();
    EXPECT_EQ(win_.w.eIPfixe->text(), QStringLiteral("10.1.2.3"));
    c.bStep4Click();
    EXPECT_EQ(page(6), expectedPage6("0A010203FF0000000A0000FE"));
    EXPECT_TRUE(win_.alerted(QStringLiteral("configuration IP ok, reboot en cours...")));
}

// The tab's scan asks the console's discovery to scan each broadcast
// address and says what each found; the module found answers "Info Connexion".
TEST_F(IpConfigThroughTunnel, ScanFindsTheModuleAndInfoConnexionShowsItsLink)
{
    // Every broadcast scan finds 10.77.5.1.
    win_.console.onScanBroadcast = [](const QString&) { return QStringList{kPresent}; };
    win_.udpClient->udpClientTabShown(false); // IP link off: no scan
    EXPECT_FALSE(win_.console.asked.contains(QStringLiteral("scanUdpBroadcast ") + kBroadcast));
    win_.udpClient->udpClientTabShown(true);
    // Showing the tab with the link on scans the broadcast address exactly once.
    EXPECT_EQ(win_.console.asked.count(QStringLiteral("scanUdpBroadcast ") + kBroadcast), 1);
    // indexOf gives -1 when the scan status is missing, hence the ASSERT; the found address must
    // be the very next status.
    const qsizetype count = win_.statuses.indexOf(QStringLiteral("scan \"%1\" : 1").arg(kBroadcast));
    ASSERT_GE(count, 0);
    EXPECT_EQ(win_.statuses.value(count + 1), QStringLiteral("trouvé ") + kPresent);

    win_.w.bInfoCnx->click();
    // ASSERT first, since back() needs a non-empty list.
    ASSERT_FALSE(win_.alerts.empty());
    EXPECT_EQ(win_.alerts.back().header, QStringLiteral("Connexion"));
    EXPECT_EQ(win_.alerts.back().text,
              QStringLiteral("Interface : TCP, port: 10001\n\ravec ip: 192.168.0.10"));

    // A silent module does not show the earlier answer again.
    sim_->call([&](readersim::Simulator*&) { reader_->engine().silenceNext(10); });
    win_.w.bInfoCnx->click();
    // The text is empty, not the earlier reply, and a status says no UDP answer came.
    EXPECT_EQ(win_.alerts.back().text, QString());
    EXPECT_TRUE(win_.statuses.contains(QStringLiteral("pas de réponse udp")));
}
