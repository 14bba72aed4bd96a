/*
 * Tests two console controllers on the real forms. ReaderActionsMenu is driven through menu items
 * and buttons against FakeConsoleActions, which records calls and presets, and a ScriptedPrompter.
 * Those cases check presets, configuration writes, the read/write shortcuts and the synchronise
 * buttons. TcpServerTab is driven through its check boxes and buttons against FakeServer, which
 * records the server states it is switched to and the frames it sends.
 */
#include "readertools/reader_actions_menu.h"
#include "readertools/tcp_server_tab.h"

#include "fake_console_actions.h"
#include "page_forms.h"
#include "platform/prompter.h"

#include <QRadioButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace readertools;

namespace
{

// The console's forms with the reader number and the read/write count the
// cases start from.
struct MenuWidgets : PageForms {
    MenuWidgets()
    {
        // The form's count is 5: 1 tells an untouched count from the items' 10 and 50.
        ui.eNBRW->setValue(1);
        ui.eNumLect->setValue(3);
    }
    ReaderActionsMenu::Pages pages() { return {ui.frame(), ui.readers(), ui.cards()}; }
};

} // namespace

TEST(ReaderActions, PresetsApplyAndWriteOrSayNotAvailable)
{
    MenuWidgets w;
    platform::ScriptedPrompter prompter;
    FakeConsoleActions console;
    ReaderActionsMenu menu(w.pages(), console, prompter);
    // The pause hook does nothing, so the cases do not wait.
    menu.setPause([](int) {});
    EXPECT_EQ(w.ui.btnSpecial->menu(), w.ui.pmReaderActions);

    struct Case {
        QAction* item;
        actions::ReaderPreset preset;
    };
    for (const Case& c : {Case{w.ui.Cfglecteurpuce1, actions::ReaderPreset::Chip},
                          Case{w.ui.Cfglecteurtsp1, actions::ReaderPreset::Tsp},
                          Case{w.ui.Cfglecteurcran1, actions::ReaderPreset::Screen}}) {
        console.asked.clear();
        console.presets.clear();
        console.configurationWritable = true;
        // Each trigger applies its preset, even when nothing can be written. Only the writable
        // case writes the configuration, and the other shows "non disponible".
        c.item->trigger();
        EXPECT_EQ(console.presets.count(c.preset), 1);
        EXPECT_EQ(console.count(QStringLiteral("writeConfiguration")), 1);
        EXPECT_EQ(prompter.count(QStringLiteral("message")), 0);

        // No reader selected: the display is filled, nothing is written.
        console.configurationWritable = false;
        c.item->trigger();
        EXPECT_EQ(console.presets.count(c.preset), 2);
        EXPECT_EQ(console.count(QStringLiteral("writeConfiguration")), 1);
        ASSERT_EQ(prompter.count(QStringLiteral("message")), 1);
        EXPECT_EQ(prompter.asked().back().text, QStringLiteral("non disponible"));
        prompter.clear();
    }
}

TEST(ReaderActions, ReadWriteItemsNeedAReaderAndNoRunGoing)
{
    MenuWidgets w;
    platform::ScriptedPrompter prompter;
    FakeConsoleActions console;
    ReaderActionsMenu menu(w.pages(), console, prompter);
    menu.setPause([](int) {});
    const auto tests = [&console] { return console.count(QStringLiteral("readWriteTest")); };

    // rgReader has no radio button yet, so the item neither starts a test nor changes the count.
    w.ui.N10readwrite1->trigger();
    EXPECT_EQ(tests(), 0);
    EXPECT_EQ(w.ui.eNBRW->value(), 1);

    // With a reader button present, the item sets the count to 50, switches to page 1 and starts
    // one test.
    new QRadioButton(QStringLiteral("Lecteur 1"), w.ui.rgReader);
    w.ui.N50readwrite1->trigger();
    EXPECT_EQ(tests(), 1);
    EXPECT_EQ(w.ui.eNBRW->value(), 50);
    EXPECT_EQ(w.ui.JvPageControl1->currentIndex(), 1);

    // Tag 1 on the test button blocks a new start, and the item shows "non disponible" instead.
    w.ui.bTestRW->setProperty("tag", 1);
    w.ui.N10readwrite1->trigger();
    EXPECT_EQ(tests(), 1);
    EXPECT_EQ(prompter.asked().back().text, QStringLiteral("non disponible"));
}

TEST(ReaderActions, ReaderAndAntennaButtonsSynchronise)
{
    MenuWidgets w;
    platform::ScriptedPrompter prompter;
    FakeConsoleActions console;
    ReaderActionsMenu menu(w.pages(), console, prompter);
    int seen = -1;
    // Records the reader number at the moment of synchronising: Button11 has set it to 129,
    // Button6 to 1.
    console.onSynchronise = [&] { seen = w.ui.eNumLect->value(); };
    w.ui.Button11->click();
    EXPECT_EQ(seen, 129);
    w.ui.Button6->click();
    EXPECT_EQ(seen, 1);
}

namespace
{

class FakeServer final : public ServerPort
{
public:
    // Reports success only if the requested state was reached, so a server that cannot listen
    // fails to turn on but can still turn off.
    bool setTcpServerActive(bool on) override
    {
        active = on && canListen;
        return active == on;
    }
    bool setUdpServerActive(bool on) override
    {
        udp = on;
        return true;
    }
    bool tcpServerActive() const override { return active; }
    int tcpConnectionCount() const override { return connections; }
    bool sendToLastReader(const pages::CommandBody& command) override
    {
        sent.append(command.bytes());
        return true;
    }
    bool canListen = true;
    bool active = false;
    bool udp = false;
    int connections = 0;
    QList<QByteArray> sent;
};

// The console's forms with the strike options the cases start from.
struct ServerWidgets : PageForms {
    ServerWidgets()
    {
        ui.rgGache_1->setChecked(true); // "ok"
        ui.JvSpinGache->setValue(2);
    }
    TcpServerTab::Pages pages() { return {ui.ipServer(), ui.debug(), ui.options()}; }
};

} // namespace

TEST(TcpServerTabCommands, BoxesSwitchTheServersAndButtonsNeedAReader)
{
    ServerWidgets w;
    FakeServer server;
    TcpServerTab tab(w.pages(), server);
    w.ui.btnTCPBip->click();
    EXPECT_TRUE(server.sent.isEmpty());

    // Turning TCP on also checks cbLogDev2, and turning it off unchecks it.
    w.ui.cbTCPSrv->click();
    EXPECT_TRUE(server.active);
    EXPECT_TRUE(w.ui.cbLogDev2->isChecked());
    w.ui.cbUDPSrv->click();
    EXPECT_TRUE(server.udp);
    w.ui.btnTCPBip->click(); // active, nobody connected
    EXPECT_TRUE(server.sent.isEmpty());

    // With one connection the buttons send, in order: one bip, the strike with the starting
    // options, the strike after choosing "nok+aff" and the first multiplier, and the card info
    // request.
    server.connections = 1;
    w.ui.btnTCPBip->click();
    w.ui.btnTCPGache->click();
    w.ui.rgGache_4->setChecked(true); // "nok+aff"
    w.ui.rgGacheMul_1->setChecked(true);
    w.ui.btnTCPGache->click();
    w.ui.btnTCPInfoCarte->click();
    EXPECT_EQ(server.sent,
              (QList<QByteArray>{QByteArray::fromHex("37000200"), QByteArray::fromHex("34000200"),
                                 QByteArray::fromHex("34018200"), QByteArray::fromHex("64000000")}));

    w.ui.cbTCPSrv->click();
    EXPECT_FALSE(server.active);
    EXPECT_FALSE(w.ui.cbLogDev2->isChecked());
    // A server that cannot listen leaves its box unchecked.
    server.canListen = false;
    // setTcpServerActive returns false here, and the tab leaves the box unchecked.
    w.ui.cbTCPSrv->click();
    EXPECT_FALSE(w.ui.cbTCPSrv->isChecked());
}
