#include "readertools/reader_actions_menu.h"
#include "readertools/tcp_server_tab.h"

#include "fake_console_actions.h"
#include "platform/prompter.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace readertools;

namespace
{

struct MenuWidgets {
    QWidget page;
    ReaderActionsMenu::Controls c;
    MenuWidgets()
    {
        c.btnSpecial = new QPushButton(&page);
        c.pmReaderActions = new QMenu(&page);
        for (QAction** a :
             {&c.Cfglecteurpuce1, &c.Cfglecteurtsp1, &c.Cfglecteurcran1, &c.N10readwrite1, &c.N50readwrite1})
            *a = c.pmReaderActions->addAction(QStringLiteral("item"));
        c.bTestRW = new QPushButton(&page);
        c.Button6 = new QPushButton(&page);
        c.Button11 = new QPushButton(&page);
        c.eNBRW = new QSpinBox(&page);
        c.eNBRW->setRange(1, 65535);
        c.eNumLect = new QSpinBox(&page);
        c.eNumLect->setRange(0, 255);
        c.eNumLect->setValue(3);
        c.JvPageControl1 = new QTabWidget(&page);
        for (int i = 0; i < 3; ++i)
            c.JvPageControl1->addTab(new QWidget, QString::number(i));
        c.rgReader = new QGroupBox(&page);
    }
};

} // namespace

TEST(ReaderActions, PresetsApplyAndWriteOrSayNotAvailable)
{
    MenuWidgets w;
    platform::ScriptedPrompter prompter;
    FakeConsoleActions console;
    ReaderActionsMenu menu(w.c, console, prompter);
    menu.setPause([](int) {});
    EXPECT_EQ(w.c.btnSpecial->menu(), w.c.pmReaderActions);

    struct Case {
        QAction* item;
        actions::ReaderPreset preset;
    };
    for (const Case& c : {Case{w.c.Cfglecteurpuce1, actions::ReaderPreset::Chip},
                          Case{w.c.Cfglecteurtsp1, actions::ReaderPreset::Tsp},
                          Case{w.c.Cfglecteurcran1, actions::ReaderPreset::Screen}}) {
        console.asked.clear();
        console.presets.clear();
        console.configurationWritable = true;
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
    ReaderActionsMenu menu(w.c, console, prompter);
    menu.setPause([](int) {});
    const auto tests = [&console] { return console.count(QStringLiteral("readWriteTest")); };

    w.c.N10readwrite1->trigger();
    EXPECT_EQ(tests(), 0);
    EXPECT_EQ(w.c.eNBRW->value(), 1);

    new QRadioButton(QStringLiteral("Lecteur 1"), w.c.rgReader);
    w.c.N50readwrite1->trigger();
    EXPECT_EQ(tests(), 1);
    EXPECT_EQ(w.c.eNBRW->value(), 50);
    EXPECT_EQ(w.c.JvPageControl1->currentIndex(), 1);

    w.c.bTestRW->setProperty("tag", 1);
    w.c.N10readwrite1->trigger();
    EXPECT_EQ(tests(), 1);
    EXPECT_EQ(prompter.asked().back().text, QStringLiteral("non disponible"));
}

TEST(ReaderActions, ReaderAndAntennaButtonsSynchronise)
{
    MenuWidgets w;
    platform::ScriptedPrompter prompter;
    FakeConsoleActions console;
    ReaderActionsMenu menu(w.c, console, prompter);
    int seen = -1;
    console.onSynchronise = [&] { seen = w.c.eNumLect->value(); };
    w.c.Button11->click();
    EXPECT_EQ(seen, 129);
    w.c.Button6->click();
    EXPECT_EQ(seen, 1);
}

namespace
{

class FakeServer final : public ServerPort
{
public:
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

struct ServerWidgets {
    QWidget page;
    TcpServerTab::Controls c;
    ServerWidgets()
    {
        c.cbTCPSrv = new QCheckBox(&page);
        c.cbUDPSrv = new QCheckBox(&page);
        c.btnTCPGache = new QPushButton(&page);
        c.btnTCPBip = new QPushButton(&page);
        c.btnTCPInfoCarte = new QPushButton(&page);
        c.cbLogDev2 = new QCheckBox(&page);
        for (int i = 0; i < 6; ++i)
            c.rgGache.append(new QRadioButton(&page));
        c.rgGache[1]->setChecked(true);
        c.JvSpinGache = new QSpinBox(&page);
        c.JvSpinGache->setValue(2);
        c.rgGacheMulMinutes = new QRadioButton(new QWidget(&page));
    }
};

} // namespace

TEST(TcpServerTabCommands, BoxesSwitchTheServersAndButtonsNeedAReader)
{
    ServerWidgets w;
    FakeServer server;
    TcpServerTab tab(w.c, server);
    w.c.btnTCPBip->click();
    EXPECT_TRUE(server.sent.isEmpty());

    w.c.cbTCPSrv->click();
    EXPECT_TRUE(server.active);
    EXPECT_TRUE(w.c.cbLogDev2->isChecked());
    w.c.cbUDPSrv->click();
    EXPECT_TRUE(server.udp);
    w.c.btnTCPBip->click(); // active, nobody connected
    EXPECT_TRUE(server.sent.isEmpty());

    server.connections = 1;
    w.c.btnTCPBip->click();
    w.c.btnTCPGache->click();
    w.c.rgGache[4]->setChecked(true); // "nok+aff"
    w.c.rgGacheMulMinutes->setChecked(true);
    w.c.btnTCPGache->click();
    w.c.btnTCPInfoCarte->click();
    EXPECT_EQ(server.sent,
              (QList<QByteArray>{QByteArray::fromHex("37000200"), QByteArray::fromHex("34000200"),
                                 QByteArray::fromHex("34018200"), QByteArray::fromHex("64000000")}));

    w.c.cbTCPSrv->click();
    EXPECT_FALSE(server.active);
    EXPECT_FALSE(w.c.cbLogDev2->isChecked());
    // A server that cannot listen leaves its box unchecked.
    server.canListen = false;
    w.c.cbTCPSrv->click();
    EXPECT_FALSE(w.c.cbTCPSrv->isChecked());
}
