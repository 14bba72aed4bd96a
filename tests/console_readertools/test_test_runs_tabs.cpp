#include "readertools/card_test_group.h"
#include "readertools/loop_tests_tab.h"

#include "fake_console_actions.h"

#include "scripted_sender.h"

#include "platform/prompter.h"

#include "controls/ctl_led.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace readertools;

namespace
{

struct CardWidgets {
    QWidget page;
    CardTestGroup::Controls c;
    CardWidgets()
    {
        c.bTestRW = new QPushButton(&page);
        c.eNBRW = new QSpinBox(&page);
        c.cbStopFail = new QCheckBox(&page);
        c.cbStopFail->setChecked(true);
        c.cWOk = new TCTLLEDLabel(&page);
        c.cWErr = new TCTLLEDLabel(&page);
        c.cROk = new TCTLLEDLabel(&page);
        c.cRErr = new TCTLLEDLabel(&page);
        c.rwGrid = new QTableWidget(&page);
        c.GroupBox7 = new QGroupBox(&page);
        c.GroupBox7->setProperty("tag", 255);
        c.cbVersionAuto = new QCheckBox(&page);
        c.cbVersionAuto->setChecked(true);
        c.rgGacheNone = new QRadioButton(&page);
        c.rgGacheOk = new QRadioButton(&page);
        c.rgGacheOk->setChecked(true);
    }
};

} // namespace

TEST(CardTestGroupTab, FivePairsLeaveTheCountersAtFiveZeroFiveZero)
{
    CardWidgets w;
    w.c.eNBRW->setValue(5);
    MemoryCard card;
    ScriptedSender sender(std::ref(card));
    platform::ScriptedPrompter prompter;
    CardTestGroup group(w.c, sender, prompter);
    group.setPause([](int) {});
    bool gridShownDuringRun = false;
    bool versionAutoDuringRun = true;
    sender.setReply([&](const pages::OperationStep& s) {
        gridShownDuringRun = gridShownDuringRun || !w.c.rwGrid->isHidden();
        if (s.command.ins == 0xA1)
            versionAutoDuringRun = w.c.cbVersionAuto->isChecked();
        return card(s);
    });
    w.c.bTestRW->click();

    EXPECT_EQ(sender.count(0x64), 1);
    EXPECT_EQ(sender.count(0xA1), 5);
    EXPECT_EQ(sender.count(0x11), 5);
    EXPECT_EQ(w.c.cWOk->Value(), 5);
    EXPECT_EQ(w.c.cWErr->Value(), 0);
    EXPECT_EQ(w.c.cROk->Value(), 5);
    EXPECT_EQ(w.c.cRErr->Value(), 0);
    EXPECT_TRUE(gridShownDuringRun);
    EXPECT_FALSE(versionAutoDuringRun);
    // The end restores the operator's options and hides the grid.
    EXPECT_TRUE(w.c.rwGrid->isHidden());
    EXPECT_TRUE(w.c.cbVersionAuto->isChecked());
    EXPECT_TRUE(w.c.rgGacheOk->isChecked());
    EXPECT_EQ(w.c.bTestRW->property("tag").toInt(), 0);
    // The last block read back is green.
    const quint8 last = sender.sent.last().command.p2;
    EXPECT_EQ(w.c.rwGrid->item(last >> 4, last & 0x0F)->background().color(), QColor(0, 0x80, 0));
}

TEST(CardTestGroupTab, NoCardOrALongRunCancelledSendsNoTest)
{
    CardWidgets w;
    platform::ScriptedPrompter prompter;
    ScriptedSender sender([](const pages::OperationStep&) { return ScriptedSender::Status(0x71); });
    CardTestGroup group(w.c, sender, prompter);
    group.setPause([](int) {});
    w.c.bTestRW->click();
    EXPECT_EQ(sender.sent.size(), 1);
    EXPECT_EQ(prompter.asked().back().text, QStringLiteral("Aucune carte présente"));

    sender.setReply({});
    w.c.eNBRW->setValue(21);
    w.c.bTestRW->click(); // the confirmation gets "Annuler"
    EXPECT_EQ(prompter.asked().back().text, QStringLiteral("Lancer 21 tests ?"));
    EXPECT_EQ(sender.count(0xA1), 0);
    EXPECT_TRUE(w.c.cbVersionAuto->isChecked());
    EXPECT_TRUE(w.c.rgGacheOk->isChecked());
}

TEST(CardTestGroupTab, ASecondClickStopsTheRun)
{
    CardWidgets w;
    w.c.eNBRW->setValue(50);
    platform::ScriptedPrompter prompter;
    prompter.answerOk();
    MemoryCard card;
    ScriptedSender sender;
    CardTestGroup group(w.c, sender, prompter);
    group.setPause([](int) {});
    sender.setReply([&](const pages::OperationStep& s) {
        if (sender.count(0x11) == 2)
            w.c.bTestRW->click();
        return card(s);
    });
    w.c.bTestRW->click();
    EXPECT_EQ(sender.count(0x11), 2);
    EXPECT_EQ(sender.count(0xA1), 2);
    EXPECT_FALSE(group.running());
}

// In the window a card read's data reaches the group through the dispatcher,
// not in the command's result; the steps left tell the dispatcher which
// replies are the run's.
TEST(CardTestGroupTab, ReadDataHandedOverByTheDispatcherIsCompared)
{
    struct Case {
        const char* name;
        bool handOver; // the dispatcher gives the read's data
        bool corrupt;  // ... with one byte changed
        int readsOk, readsErr;
    };
    const Case cases[] = {
        {"handed over", true, false, 3, 0},
        {"different", true, true, 0, 3},
        {"never handed over", false, false, 0, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CardWidgets w;
        w.c.eNBRW->setValue(3);
        platform::ScriptedPrompter prompter;
        MemoryCard card;
        ScriptedSender sender;
        CardTestGroup group(w.c, sender, prompter);
        group.setPause([](int) {});
        QList<int> steps;
        QObject::connect(&group, &CardTestGroup::stepsLeft, [&](int n) { steps << n; });
        sender.setReply([&](const pages::OperationStep& s) {
            pages::CommandResult r = card(s);
            if (s.command.ins == 0x11) {
                QByteArray data = r.data;
                if (k.corrupt)
                    data[0] = static_cast<char>(data[0] ^ 0x55);
                if (k.handOver)
                    group.testCompare(data);
                r.data = QByteArray(8, '\x77'); // what a stale LastData would give
            }
            return r;
        });
        w.c.bTestRW->click();
        EXPECT_EQ(w.c.cWOk->Value(), 3);
        EXPECT_EQ(w.c.cROk->Value(), k.readsOk);
        EXPECT_EQ(w.c.cRErr->Value(), k.readsErr);
        EXPECT_EQ(steps, (QList<int>{6, 5, 4, 3, 2, 1, -1}));
    }
}

TEST(CardTestGroupTab, RepliesWithNoStepLeftEndOnlyARunningTest)
{
    CardWidgets w;
    platform::ScriptedPrompter prompter;
    MemoryCard card;
    ScriptedSender sender(std::ref(card));
    CardTestGroup group(w.c, sender, prompter);
    group.setPause([](int) {});
    // Outside a run: the operator's options stay as they are.
    w.c.cbVersionAuto->setChecked(false);
    w.c.rgGacheNone->setChecked(true);
    group.testsEnded();
    EXPECT_FALSE(w.c.cbVersionAuto->isChecked());
    EXPECT_TRUE(w.c.rgGacheNone->isChecked());

    // During a run: it ends before its next step.
    w.c.eNBRW->setValue(5);
    sender.setReply([&](const pages::OperationStep& s) {
        if (s.command.ins == 0xA1 && sender.count(0xA1) == 2)
            group.testsEnded();
        return card(s);
    });
    w.c.bTestRW->click();
    EXPECT_EQ(sender.count(0xA1), 2);
    EXPECT_EQ(sender.count(0x11), 1);
    EXPECT_FALSE(group.running());
    EXPECT_TRUE(w.c.cbVersionAuto->isChecked());
    EXPECT_TRUE(w.c.rgGacheOk->isChecked());
}

namespace
{

struct LoopWidgets {
    QWidget page;
    LoopTestsTab::Controls c;
    LoopWidgets()
    {
        c.pTests = new QWidget(&page);
        auto spin = [this](int value, int max = 100000) {
            auto* s = new QSpinBox(c.pTests);
            s->setRange(0, max);
            s->setValue(value);
            return s;
        };
        auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), c.pTests); };
        auto button = [this] { return new QPushButton(c.pTests); };
        c.spnTestsBcl = spin(0);
        c.spnTestsBclDelay = spin(0);
        c.cbTestsBclCde = new QComboBox(c.pTests);
        c.cbTestsBclCde->addItems({QStringLiteral("Listage"), QStringLiteral("Bip"), QStringLiteral("Gache"),
                                   QStringLiteral("Carte?"), QStringLiteral("Read"),
                                   QStringLiteral("Write")});
        c.cbTestsBclCde->setCurrentIndex(4);
        c.lTestsCommande = label("commande");
        c.lTestsDatas = label("datas");
        c.Label40 = label("0000");
        c.Label41 = label("0000");
        c.btnTestsBcl = button();
        c.btnFastTestsBcl = button();
        c.spnEchoCnt = spin(5);
        c.spnEchoDelay = spin(0);
        c.spnEchoLen = spin(50, 255);
        c.cbEchoUDP = new QCheckBox(c.pTests);
        c.lEchoOk = label("0000");
        c.lEchoErr = label("0000");
        c.btstEcho = button();
        c.spnUDP = spin(5);
        c.JvSpinEdit4 = spin(2);
        c.Label32 = label("0000");
        c.Label33 = label("0000");
        c.Label34 = label("mac");
        c.btstUDP = button();
        c.cbStopFailEcho = new QCheckBox(&page);
        c.cbStopFailEcho->setChecked(true);
        c.cbEndSound = new QCheckBox(&page);
        c.cbEndSound->setChecked(true);
        c.Button1 = new QPushButton(&page);
        c.cbVersionAuto = new QCheckBox(&page);
        c.eMac = new QLineEdit(&page);
    }
};

} // namespace

TEST(LoopTestsTabRuns, CommandLoopCountsAndEndsWithBeepsOnlyWhenLong)
{
    struct Case {
        int count;
        int sent;
        int beeps;
    };
    for (const Case& c : {Case{0, 3, 0}, Case{25, 25, 0}, Case{26, 26, 2}}) {
        LoopWidgets w;
        w.c.spnTestsBcl->setValue(c.count);
        ScriptedSender sender([](const pages::OperationStep& s) {
            return s.command.ins == 0x11 ? ScriptedSender::Ok(QByteArray(8, 1)) : ScriptedSender::Ok();
        });
        platform::ScriptedPrompter prompter;
        LoopTestsTab tab(w.c, sender, nullptr, prompter);
        tab.setPause([](int) {});
        int beeps = 0;
        tab.setBeep([&beeps] { ++beeps; });
        bool panelDisabled = false;
        sender.setReply([&](const pages::OperationStep&) {
            panelDisabled = !w.c.pTests->isEnabled();
            return ScriptedSender::Ok();
        });
        w.c.btnTestsBcl->click();
        EXPECT_EQ(sender.sent.size(), c.sent);
        EXPECT_EQ(w.c.Label40->text(), QString::number(c.sent));
        EXPECT_EQ(w.c.Label41->text(), QStringLiteral("0"));
        EXPECT_EQ(beeps, c.beeps) << c.count;
        EXPECT_TRUE(panelDisabled);
        EXPECT_TRUE(w.c.pTests->isEnabled());
        EXPECT_TRUE(w.c.lTestsCommande->text().startsWith(QStringLiteral(":11:00:")));
    }
}

TEST(LoopTestsTabRuns, StopEndsAFastLoop)
{
    LoopWidgets w;
    w.c.spnTestsBcl->setValue(1000);
    ScriptedSender sender;
    platform::ScriptedPrompter prompter;
    LoopTestsTab tab(w.c, sender, nullptr, prompter);
    tab.setPause([](int) {});
    tab.setBeep([] {});
    sender.setReply([&](const pages::OperationStep& s) {
        EXPECT_FALSE(s.waitReply);
        if (sender.sent.size() == 7)
            w.c.Button1->click();
        return ScriptedSender::TimedOut();
    });
    w.c.btnFastTestsBcl->click();
    EXPECT_EQ(sender.sent.size(), 7);
    EXPECT_EQ(w.c.Label40->text(), QStringLiteral("-"));
}

TEST(LoopTestsTabRuns, EchoThroughTheLinkOrTheTunnel)
{
    LoopWidgets w;
    ScriptedSender link([](const pages::OperationStep& s) { return ScriptedSender::Ok(s.command.data); });
    ScriptedSender tunnel([](const pages::OperationStep& s) { return ScriptedSender::Ok(s.command.data); });
    platform::ScriptedPrompter prompter;
    LoopTestsTab tab(w.c, link, &tunnel, prompter);
    tab.setPause([](int) {});
    QStringList debug;
    QObject::connect(&tab, &ToolController::debugLine, [&](const QString& s) { debug << s; });
    w.c.btstEcho->click();
    EXPECT_EQ(link.count(0xAC), 5);
    EXPECT_EQ(w.c.lEchoOk->text(), QStringLiteral("5"));
    EXPECT_EQ(w.c.lEchoErr->text(), QStringLiteral("0"));
    EXPECT_EQ(debug.size(), 5);

    // Without an open link the tunnel is taken, and it needs a MAC address.
    tab.setReaderLinkOpen(false);
    w.c.btstEcho->click();
    EXPECT_TRUE(w.c.cbEchoUDP->isChecked());
    EXPECT_EQ(prompter.asked().back().text, QStringLiteral("adresse MAC non définie"));
    EXPECT_TRUE(tunnel.sent.isEmpty());
    w.c.eMac->setText(QStringLiteral(":00:20:4A:12:34:56"));
    w.c.btstEcho->click();
    EXPECT_EQ(tunnel.count(0xAC), 5);
    EXPECT_EQ(link.count(0xAC), 5);
}

TEST(LoopTestsTabRuns, EchoLengthOddIsPaintedRed)
{
    LoopWidgets w;
    ScriptedSender sender;
    platform::ScriptedPrompter prompter;
    LoopTestsTab tab(w.c, sender, nullptr, prompter);
    w.c.spnEchoLen->setValue(51);
    EXPECT_TRUE(w.c.spnEchoLen->styleSheet().contains(QStringLiteral("red")));
    w.c.spnEchoLen->setValue(52);
    EXPECT_FALSE(w.c.spnEchoLen->styleSheet().contains(QStringLiteral("red")));
}

TEST(LoopTestsTabRuns, UdpScanCountsScansAndStopsOnItsOwnResult)
{
    LoopWidgets w;
    ScriptedSender sender;
    platform::ScriptedPrompter prompter;
    LoopTestsTab tab(w.c, sender, nullptr, prompter);
    FakeConsoleActions console;
    tab.setConsoleActions(&console);
    tab.setPause([](int) {});
    // Each scan finds one reader more than the last; two are expected.
    int scans = 0;
    console.onScan = [&] {
        ++scans;
        console.scan = {scans, QStringLiteral("00-20-4A-00-00-0%1").arg(scans - 1)};
    };
    w.c.cbStopFailEcho->setChecked(false);
    w.c.btstUDP->click();
    EXPECT_EQ(scans, 5);
    EXPECT_EQ(w.c.Label32->text(), QStringLiteral("4"));
    EXPECT_EQ(w.c.Label33->text(), QStringLiteral("1"));
    EXPECT_EQ(w.c.spnUDP->value(), 0);

    scans = 0;
    w.c.spnUDP->setValue(5);
    w.c.cbStopFailEcho->setChecked(true);
    w.c.btstUDP->click();
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(w.c.Label33->text(), QStringLiteral("1"));
}
