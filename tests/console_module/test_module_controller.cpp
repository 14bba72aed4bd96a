/*
 * Drives the module controllers through the console's forms, with a scripted link, tunnel, pinger,
 * prompter and console actions. A fixture test sets its fakes and callbacks, then calls start(),
 * which builds a shared context from the services and creates both controllers. Tests fire the
 * controllers by editing form fields, triggering menu actions or calling handlers directly. They
 * then check what was sent, prompted, logged, alerted or counted.
 */
#include "fakes.h"
#include "module_window.h"
#include "print_helpers.h"

#include "module/ip_config.h"
#include "module/reboot_wait.h"

#include <gtest/gtest.h>

using namespace module;

namespace
{

// The MAC used throughout, already in the normalised colon form.
const QString kMac = QStringLiteral(":00:20:4A:11:22:33");

class ModuleControllerTest : public ::testing::Test
{
protected:
    ModuleWindow& start()
    {
        // The link and tunnel go into the services here because start builds the controllers'
        // context from the services as they stand at that moment.
        win.s.link = &link;
        win.s.tunnel = &tunnel;
        return win.start();
    }

    ModuleWindow win;
    // The scripted results in turn, then time-outs.
    ScriptedSender link{[](const pages::OperationStep&) { return NoReply(); }};
    ScriptedTunnel tunnel;
};

} // namespace

TEST_F(ModuleControllerTest, NewAddressChoosesFixedAndTheNetworkPart)
{
    start();
    struct Case {
        const char* text;
        bool network;
        bool labels;
        bool refused;
    };
    // Each row gives the text, whether the network part gets checked, whether the octet labels
    // show and whether a status line is posted; "192.168" is half typed, so nothing is shown and
    // nothing is refused.
    const Case cases[] = {
        {"192.168.1.50", true, true, false},
        {"0.168.1.50", false, true, false},
        {"192.168.1.300", false, false, true},
        {"192.168", false, false, false},
    };
    for (const Case& c : cases) {
        win.statuses.clear();
        win.w.eAddrIPNew->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(win.w.cbNetWrk->isChecked(), c.network) << c.text;
        EXPECT_EQ(win.w.lIP1->isVisibleTo(win.w.gbLectIP), c.labels) << c.text;
        // Only a refused address posts a status line, which is why statuses is cleared for each
        // row.
        EXPECT_EQ(!win.statuses.isEmpty(), c.refused) << c.text;
        // The xport configuration button follows the network part check.
        EXPECT_EQ(win.w.bWTelnet->isEnabled(), c.network) << c.text;
    }
    win.w.eAddrIPNew->setText(QStringLiteral("192.168.1.50"));
    EXPECT_TRUE(win.w.rgIP_1->isChecked());
    EXPECT_EQ(win.w.lIP4->text(), QStringLiteral("50"));
}

TEST_F(ModuleControllerTest, ChoosingAutoStaysAuto)
{
    start();
    win.w.eAddrIPNew->setText(QStringLiteral("192.168.1.50"));
    win.w.rgIP_0->click();
    EXPECT_EQ(win.w.eAddrIPNew->text(), QStringLiteral("0.0.0.0"));
    EXPECT_TRUE(win.w.rgIP_0->isChecked());
    EXPECT_TRUE(win.w.cbNetWrk->isChecked());
    EXPECT_TRUE(win.w.bWTelnet->isEnabled());
}

TEST_F(ModuleControllerTest, ConfigXportNeedsAPartAndAFreeAddress)
{
    ModuleSetupController& c = *start().setup;
    // With no part checked there is nothing to configure, so no status appears.
    c.bWTelnetClick(); // nothing checked: nothing happens
    EXPECT_FALSE(win.statuses.contains(QStringLiteral("Configuration telnet...")));

    win.w.eAddrIpLect->setText(QStringLiteral("127.0.0.1"));
    win.w.eAddrIPNew->setText(QStringLiteral("127.0.0.2"));
    // One ping answer means the new address is already in use; answering no to the confirmation
    // stops before the telnet configuration starts.
    win.pinger.answers = {1}; // something answers there already
    win.prompter.answerNo();
    c.bWTelnetClick();
    ASSERT_EQ(win.prompter.count(QStringLiteral("confirm")), 1);
    EXPECT_EQ(win.prompter.asked().back().text,
              QStringLiteral("un materiel répond déjà sur cet ip, continuer ?"));
    EXPECT_FALSE(win.statuses.contains(QStringLiteral("Configuration telnet...")));

    // Same first octet, other third octet: the operator is warned first.
    win.prompter.clear();
    win.w.eAddrIPNew->setText(QStringLiteral("127.0.9.2"));
    c.bWTelnetClick();
    EXPECT_EQ(win.prompter.asked().front().text,
              QStringLiteral("les adresses ip en semblent pas correspondre, continuer ?"));
}

// The new address is the reader's once the session has ended; a module that
// does not answer there within the wait still gets the listing and "Terminé .".
TEST_F(ModuleControllerTest, AModuleThatDoesNotComeBackIsStillListed)
{
    qint64 now = 0;
    int listings = 0;
    QStringList replaced;
    // Each read of the clock moves it on by a second, so the reboot wait reaches its limit without
    // real waiting.
    win.s.nowMs = [&] { return now += 1000; };
    win.console.onDetect = [&] { ++listings; };
    win.console.selected = true;
    win.console.onReplaceAddress = [&](const QString& from, const QString& to) { replaced << from << to; };
    ModuleSetupController& c = *start().setup;
    win.w.eAddrIpLect->setText(QStringLiteral("10.0.0.5"));
    win.w.eAddrIPNew->setText(QStringLiteral("10.0.0.6"));
    // Applying swaps the address in the console's reader list, moves the new address into the
    // reader field and resets the new-address field to 0.0.0.0.
    c.applyNewReaderAddress();
    EXPECT_EQ(replaced, (QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.6")}));
    EXPECT_EQ(win.w.eAddrIpLect->text(), QStringLiteral("10.0.0.6"));
    EXPECT_EQ(win.w.eAddrIPNew->text(), QStringLiteral("0.0.0.0"));
    // The scripted TCP link refuses by default, so the module never reconnects, yet the wait still
    // ends with the listing and the alert.
    c.rebootXportWaiting();

    EXPECT_TRUE(win.alerted(QStringLiteral("Terminé .")));
    EXPECT_EQ(listings, 1);
    EXPECT_GE(win.logs.count(QStringLiteral("-ARX pas de réponse, attente...")), 2);
    EXPECT_TRUE(win.logs.contains(QStringLiteral("-Configuration xport terminée.")));
    EXPECT_TRUE(win.pinger.asked.size() >= 2 && win.pinger.asked.front() == QStringLiteral("10.0.0.6"));
    EXPECT_TRUE(win.w.bWTelnet->isEnabled());
}

TEST(WaitForModule, ConnectsOnceThePingAnswers)
{
    int pings = 0;
    int connects = 0;
    qint64 now = 0;
    QStringList logs;
    RebootWaitSteps steps;
    // Ping succeeds on its third call and connect on its second, so the waiting line is logged
    // three times before the connected line.
    steps.ping = [&](const QString&) { return ++pings >= 3; };
    steps.isConnected = [] { return false; };
    steps.connect = [&](const QString&) { return ++connects >= 2; };
    steps.closeSocket = [] {};
    // Pausing only moves the fake clock forward, so the loop runs without sleeping.
    steps.pause = [&](int ms) { now += ms; };
    steps.nowMs = [&] { return now; };
    steps.log = [&](const QString& t) { logs << t; };
    EXPECT_TRUE(WaitForModule(QStringLiteral("10.0.0.6"), steps));
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(logs.count(QStringLiteral("-ARX pas de réponse, attente...")), 3);
    EXPECT_EQ(logs.last(), QStringLiteral("-ARX connecté, listage..."));

    // Never answering: gives up after the limit.
    steps.ping = [](const QString&) { return false; };
    now = 0;
    // With a 2000 ms limit, the clock may pass the limit by at most one retry pause before the
    // wait gives up.
    EXPECT_FALSE(WaitForModule(QStringLiteral("10.0.0.6"), steps, 2000));
    EXPECT_LE(now, 2000 + kRebootRetryPauseMs);
}

TEST_F(ModuleControllerTest, ConfigurationFieldsFromMacAddressMaskAndGateway)
{
    start();
    // The typed MAC is normalised, marked valid and shown in the UDP echo caption; the data field,
    // the full frame and its count of 20 bytes all follow from it.
    win.w.eMac->setText(QStringLiteral("00-20-4a-11-22-33"));
    EXPECT_EQ(win.w.eMac->text(), kMac);
    EXPECT_TRUE(win.w.eMac->property("valid").toBool());
    EXPECT_EQ(win.w.cbEchoUDP->text(), QStringLiteral("UDP [") + kMac + QLatin1Char(']'));
    const QString data = QStringLiteral(":00:00:20:4A:11:22:33:C0:A8:00:09:FF:FF:FF:00:00:00:00:00:00");
    EXPECT_EQ(win.w.eData2->text(), data);
    EXPECT_EQ(win.w.Edit5->text(), QLatin1String(kConfigFrameText) + data);
    EXPECT_EQ(win.w.lCnt->text(), QStringLiteral("20"));

    // The window checked cbIpFix, so this click switches to DHCP.
    win.w.cbIpFix->click(); // DHCP: only the first byte changes
    EXPECT_EQ(win.w.eData2->text(), QStringLiteral(":01") + data.mid(3));

    // An address with a first octet of 0 gives no hex text, so the data falls back to the mode
    // byte.
    win.w.eIPfixe->setText(QStringLiteral("0.1.2.3"));
    EXPECT_TRUE(win.w.Edit6->text().isEmpty());
    EXPECT_EQ(win.w.eData2->text(), QStringLiteral(":01"));

    win.w.eMac->setText(QStringLiteral("MAC"));
    EXPECT_FALSE(win.w.eMac->property("valid").toBool());
}

TEST_F(ModuleControllerTest, CommandMenuFillsTheFrameFields)
{
    int listingChecks = 0;
    win.console.onConfirmListing = [&] { ++listingChecks; };
    UdpClientController& c = *start().udpClient;
    // Menu actions are found by object name and triggered the way the operator would trigger them.
    auto trigger = [&](const char* name) {
        for (QAction* a : win.w.pmCommandes->actions())
            if (a->objectName() == QLatin1String(name))
                a->trigger();
    };
    trigger("actGache1sOk");
    EXPECT_EQ(win.w.Edit5->text(), QStringLiteral(":34:00:01:00"));
    EXPECT_EQ(win.w.eIns->text(), QStringLiteral("34"));
    EXPECT_EQ(win.w.eP2->text(), QStringLiteral("01"));
    trigger("actRead8");
    EXPECT_EQ(win.w.Edit5->text(), QStringLiteral(":11:00:00:08"));
    trigger("actVersion");
    // Triggering actVersion leaves the frame text as it was.
    EXPECT_EQ(win.w.Edit5->text(), QStringLiteral(":11:00:00:08"));
    EXPECT_EQ(listingChecks, 0);
    // "Listage" and "Synchro" of the menu are the window's; their items asked directly.
    c.commandMenuItem(QStringLiteral("actListage"));
    EXPECT_EQ(win.w.Edit5->text(), QStringLiteral(":54:00:00:00"));
    EXPECT_EQ(listingChecks, 1);
    c.commandMenuItem(QStringLiteral("Synchro1"));
    EXPECT_EQ(win.w.Edit5->text(), QStringLiteral(":E0:00:00:00"));

    // Typing in the fields rebuilds the frame text.
    win.w.eData2->setText(QStringLiteral("01-02"));
    // Dashes typed in the data field are turned into colons.
    EXPECT_EQ(win.w.eData2->text(), QStringLiteral("01:02"));
    EXPECT_EQ(win.w.Edit5->text(), QStringLiteral(":E0:00:00:00:01:02"));
    EXPECT_EQ(win.w.lCnt->text(), QStringLiteral("1")); // five characters with a colon: 5 / 3
}

TEST_F(ModuleControllerTest, SendOverTheLinkAndItsOutcomes)
{
    int reboots = 0;
    win.console.onReboot = [&] { ++reboots; };
    UdpClientController& c = *start().udpClient;
    win.w.eMac->setText(kMac);
    // Only one Replied result is scripted, so the later send finds none and gets NoReply.
    link.results = {Replied()};
    c.bSendCClick();
    ASSERT_EQ(link.sent.size(), 1);
    const pages::CommandBody& body = link.sent.front().command;
    EXPECT_EQ(body.ins, 0xA9);
    EXPECT_EQ(body.p3, 0x20); // not the data length
    EXPECT_EQ(body.data.size(), kConfigDataSize);
    EXPECT_EQ(reboots, 1);
    EXPECT_TRUE(win.alerted(QStringLiteral("configuration IP ok, reboot en cours...")));
    EXPECT_TRUE(win.logged(QStringLiteral("envoi config ip fixe : 192.168.0.9")));

    c.commandMenuItem(QStringLiteral("actListage"));
    c.bSendCClick(); // time-out
    ASSERT_EQ(link.sent.size(), 2);
    // After the listing item, the command targets reader 0, as TabReaderNumber gives for 0x54.
    EXPECT_EQ(link.sent.back().command.reader, std::optional<quint8>(0));
    // The time-out is reported with an "Erreur" prompt, and the send button is enabled again.
    EXPECT_EQ(win.prompter.asked().back().text, QStringLiteral("Erreur"));
    EXPECT_TRUE(win.w.bSendC->isEnabled());
}

TEST_F(ModuleControllerTest, NothingGoesOutWithoutAMacOrWithAnUnconfirmedMacChange)
{
    UdpClientController& c = *start().udpClient;
    // With no MAC typed, nothing reaches the tunnel and the no-MAC text is prompted.
    c.bSendUDPClick();
    EXPECT_TRUE(tunnel.sent.empty());
    EXPECT_EQ(win.prompter.asked().back().text, QString::fromLatin1(kNoMacText));

    win.w.eMac->setText(kMac);
    const QString frame = win.w.Edit5->text();
    // Blocking signals lets the MAC field show another MAC while the frame keeps the old one,
    // which is the mismatch that asks for confirmation.
    win.w.eMac->blockSignals(true);
    win.w.eMac->setText(QStringLiteral(":00:20:4A:11:22:44"));
    win.w.eMac->blockSignals(false);
    ASSERT_EQ(win.w.Edit5->text(), frame);
    win.prompter.answerNo();
    c.bSendUDPClick();
    EXPECT_TRUE(tunnel.sent.empty());
    EXPECT_EQ(win.prompter.asked().back().text, QString::fromLatin1(kMacChangeText));
    win.prompter.answerOk();
    // After the change is confirmed, the configuration goes out and then the reboot frame, both to
    // the MAC in the field.
    tunnel.results = {Replied(0x90), Replied(0x90)};
    c.bSendUDPClick();
    ASSERT_EQ(tunnel.sent.size(), 2u); // the configuration, then the reboot
    EXPECT_EQ(tunnel.sent.front().first, QByteArray::fromHex("00204A112244"));
    EXPECT_EQ(tunnel.sent.back().second.mid(0, 6), QByteArray::fromHex("FD0101000000")); // reboot of reader 1
}

TEST_F(ModuleControllerTest, TunnelReadOfAPageIsAnalysed)
{
    QList<quint8> pages;
    win.console.onInfoPage = [&](quint8 p, const QByteArray&) { pages << p; };
    UdpClientController& c = *start().udpClient;
    win.w.eMac->setText(kMac);
    // A read of page 6 with a 19-byte zero reply reaches the info-page handler as page 6, and the
    // alert shows the instruction and the status.
    c.frameTextToFields(QStringLiteral(":15:06:00:00"));
    tunnel.results = {Replied(0x90, QByteArray(19, '\0'))};
    c.bSendUDPClick();
    EXPECT_EQ(pages, QList<quint8>{6});
    EXPECT_TRUE(win.alerted(QStringLiteral("OK  (15->90)")));
    ASSERT_EQ(tunnel.sent.size(), 1u);
    // The second byte of the tunnelled frame is the reader number, 1 here.
    EXPECT_EQ(tunnel.sent.front().second.at(1), char(1)); // reader number
}

TEST_F(ModuleControllerTest, IpConfigQ7NeedsANewReader)
{
    int syncs = 0;
    // With version 480 the controller only tells the user it needs a q7 reader; no synchronisation
    // and no send happen.
    win.console.version = 480;
    win.console.onSynchroniseWithVersion = [&] { return ++syncs > 0; };
    UdpClientController& c = *start().udpClient;
    c.IPFixe1Click();
    EXPECT_EQ(win.prompter.asked().back().text, QStringLiteral("lecteur q7 seulement"));
    EXPECT_EQ(syncs, 0);
    EXPECT_TRUE(link.sent.empty());
}

TEST(IpWizard, DhcpJumpsToTheEndAndBadAddressesAreExplained)
{
    IpWizard wizard;
    wizard.show();
    // The first next leaves the opening page for the mode choice, and choosing DHCP then skips
    // straight to the end page.
    wizard.next();
    EXPECT_EQ(wizard.currentId(), IpWizard::Mode);
    wizard.dhcpButton()->setChecked(true);
    wizard.next();
    EXPECT_EQ(wizard.currentId(), IpWizard::End);
    EXPECT_FALSE(wizard.fixed());

    wizard.restart();
    wizard.next();
    wizard.fixedButton()->setChecked(true);
    wizard.next();
    ASSERT_EQ(wizard.currentId(), IpWizard::Address);
    // 256 in the fourth octet shows the parser's message and keeps the page incomplete until the
    // address is corrected.
    wizard.eWIPfixe()->setText(QStringLiteral("10.1.2.256"));
    EXPECT_TRUE(wizard.errorText(IpWizard::Address).contains(QStringLiteral("octet 4 invalide")));
    EXPECT_FALSE(wizard.currentPage()->isComplete());
    wizard.eWIPfixe()->setText(QStringLiteral("10.1.2.25"));
    EXPECT_TRUE(wizard.errorText(IpWizard::Address).isEmpty());
    EXPECT_TRUE(wizard.currentPage()->isComplete());
    EXPECT_EQ(wizard.buttonText(QWizard::CancelButton), QStringLiteral("Annuler"));
}

// The scan closes the reader's TCP link: refused, and said, while a command
// waits for its reply or an update runs; the discovery is not asked then.
TEST_F(ModuleControllerTest, ScanIsRefusedWhileACommandWaitsOrAnUpdateRuns)
{
    UdpClientController& c = *start().udpClient;
    win.console.broadcasts = QStringList{QStringLiteral("10.1.2.255")};
    const QString scan = QStringLiteral("scanUdpBroadcast 10.1.2.255");
    // commandBusy and updating each block the scan on their own: the first shows as the log line,
    // the second as the recorded refusal, and only with both false is the broadcast scan asked.
    win.console.commandBusy = true;
    c.bScanIPClick();
    EXPECT_EQ(win.console.count(scan), 0);
    EXPECT_TRUE(win.logs.contains(actions::BusyRefusalLine(QStringLiteral("scan"))));
    win.console.commandBusy = false;
    win.console.updating = true;
    c.bScanIPClick();
    EXPECT_EQ(win.console.count(scan), 0);
    EXPECT_EQ(win.console.refusals, QStringList{QStringLiteral("scan")});
    win.console.updating = false;
    c.bScanIPClick();
    EXPECT_EQ(win.console.count(scan), 1);
}
