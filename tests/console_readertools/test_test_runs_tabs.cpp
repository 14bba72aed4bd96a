/*
 * Drives two test-run controllers through the console's forms. CardTestGroup checks for a card,
 * then runs write and read-back pairs, counting results in four counters and colouring a grid. It
 * restores the operator's options whether the run finishes, is stopped by a second click, or ends
 * through testsEnded. LoopTestsTab runs command loops, echo tests over the reader link or a
 * tunnel, and scan runs through console actions. Replies come from ScriptedSender lambdas, often a
 * MemoryCard, some of which click buttons mid-run to test stopping; pauses are no-ops, so each run
 * finishes inside its click.
 */
#include "readertools/card_test_group.h"
#include "readertools/loop_tests_tab.h"

#include "fake_console_actions.h"
#include "page_forms.h"
#include "scripted_sender.h"

#include "platform/prompter.h"

#include "controls/ctl_led.h"

#include <gtest/gtest.h>

using namespace readertools;

namespace
{

// The console's forms with the options the cases start from. The form's
// "Version auto" is unchecked: checked here, so that a run is seen to put it back.
struct CardWidgets : PageForms {
    // A run must leave cbVersionAuto and rgGache_1 checked as set here, however it ends.
    CardWidgets()
    {
        ui.cbStopFail->setChecked(true);
        ui.GroupBox7->setProperty("tag", 255);
        ui.cbVersionAuto->setChecked(true);
        ui.rgGache_1->setChecked(true); // "ok"
    }
};

} // namespace

TEST(CardTestGroupTab, FivePairsSendSixWritesAndLeaveTheCountersAtFiveZeroFiveZero)
{
    CardWidgets w;
    w.ui.eNBRW->setValue(5);
    MemoryCard card;
    ScriptedSender sender(std::ref(card));
    platform::ScriptedPrompter prompter;
    CardTestGroup group(w.ui.cards(), w.ui.options(), sender, prompter);
    group.setPause([](int) {});
    bool gridShownDuringRun = false;
    bool versionAutoDuringRun = true;
    // Called for each step: it records whether the grid was visible while commands went out and
    // the state of cbVersionAuto when a 0xA1 command was sent, then hands the step to the card.
    sender.setReply([&](const pages::OperationStep& s) {
        gridShownDuringRun = gridShownDuringRun || !w.ui.rwGrid->isHidden();
        if (s.command.ins == 0xA1)
            versionAutoDuringRun = w.ui.cbVersionAuto->isChecked();
        return card(s);
    });
    w.ui.bTestRW->click();

    // One 0x64 command opens the run, and here six 0xA1 commands go with five 0x11 reads.
    EXPECT_EQ(sender.count(0x64), 1);
    EXPECT_EQ(sender.count(0xA1), 6);
    EXPECT_EQ(sender.count(0x11), 5);
    EXPECT_EQ(w.ui.cWOk->Value(), 5);
    EXPECT_EQ(w.ui.cWErr->Value(), 0);
    EXPECT_EQ(w.ui.cROk->Value(), 5);
    EXPECT_EQ(w.ui.cRErr->Value(), 0);
    EXPECT_TRUE(gridShownDuringRun);
    EXPECT_FALSE(versionAutoDuringRun);
    // The end restores the operator's options and hides the grid.
    EXPECT_TRUE(w.ui.rwGrid->isHidden());
    EXPECT_TRUE(w.ui.cbVersionAuto->isChecked());
    EXPECT_TRUE(w.ui.rgGache_1->isChecked());
    // The button's tag returns to 0 once the run is over.
    EXPECT_EQ(w.ui.bTestRW->property("tag").toInt(), 0);
    // The last block read back is green.
    ASSERT_EQ(sender.sent[sender.sent.size() - 2].command.ins, 0x11);
    // p2 of the last read locates its grid cell, high nibble the row and low nibble the column, so
    // 0x2A would be row 2, column 10; dark green 0x008000 marks a good read.
    const quint8 last = sender.sent[sender.sent.size() - 2].command.p2;
    EXPECT_EQ(w.ui.rwGrid->item(last >> 4, last & 0x0F)->background().color(), QColor(0, 0x80, 0));
}

TEST(CardTestGroupTab, NoCardOrALongRunCancelledSendsNoTest)
{
    CardWidgets w;
    platform::ScriptedPrompter prompter;
    // Every reply has status 0x71, so the first command is the only one sent, and the run stops
    // with a no-card dialog.
    ScriptedSender sender([](const pages::OperationStep&) { return ScriptedSender::Status(0x71); });
    CardTestGroup group(w.ui.cards(), w.ui.options(), sender, prompter);
    group.setPause([](int) {});
    w.ui.bTestRW->click();
    EXPECT_EQ(sender.sent.size(), 1);
    EXPECT_EQ(prompter.asked().back().text, QStringLiteral("Aucune carte présente"));

    sender.setReply({});
    // With 21 tests the run asks for confirmation first; the 5-test run above did not.
    w.ui.eNBRW->setValue(21);
    w.ui.bTestRW->click(); // the confirmation gets "Annuler"
    EXPECT_EQ(prompter.asked().back().text, QStringLiteral("Lancer 21 tests ?"));
    EXPECT_EQ(sender.count(0xA1), 0);
    // The run was cancelled before starting, so the options were never changed.
    EXPECT_TRUE(w.ui.cbVersionAuto->isChecked());
    EXPECT_TRUE(w.ui.rgGache_1->isChecked());
}

TEST(CardTestGroupTab, ASecondClickStopsTheRun)
{
    CardWidgets w;
    w.ui.eNBRW->setValue(50);
    platform::ScriptedPrompter prompter;
    // Confirms the 50-test run so it starts.
    prompter.answerOk();
    MemoryCard card;
    ScriptedSender sender;
    CardTestGroup group(w.ui.cards(), w.ui.options(), sender, prompter);
    group.setPause([](int) {});
    // Once the second read has gone out, the reply clicks the button again, so the run stops
    // before a third write.
    sender.setReply([&](const pages::OperationStep& s) {
        if (sender.count(0x11) == 2)
            w.ui.bTestRW->click();
        return card(s);
    });
    w.ui.bTestRW->click();
    EXPECT_EQ(sender.count(0x11), 2);
    EXPECT_EQ(sender.count(0xA1), 2);
    EXPECT_FALSE(group.running());
}

// A read is judged by its command's own reply, which carries the data read;
// a card read reply the dispatcher hands over meanwhile (another reader's)
// is not the read-back. The steps left tell the dispatcher which replies
// are the run's.
TEST(CardTestGroupTab, ReadIsJudgedByItsOwnReply)
{
    struct Case {
        const char* name;
        bool corrupt;  // the own reply's data has one byte changed
        bool handOver; // the dispatcher hands over other data meanwhile
        int readsOk, readsErr;
    };
    const Case cases[] = {
        {"own reply", false, false, 3, 0},
        {"own reply different", true, false, 0, 3},
        {"another reply handed over", false, true, 3, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CardWidgets w;
        w.ui.eNBRW->setValue(3);
        platform::ScriptedPrompter prompter;
        MemoryCard card;
        ScriptedSender sender;
        CardTestGroup group(w.ui.cards(), w.ui.options(), sender, prompter);
        group.setPause([](int) {});
        QList<int> steps;
        QObject::connect(&group, &CardTestGroup::stepsLeft, [&](int n) { steps << n; });
        // Read steps optionally pass eight 0x77 bytes to testCompare before their own reply
        // returns, and optionally XOR the reply's first byte with 0x55; only the XOR makes the
        // three reads count as errors.
        sender.setReply([&](const pages::OperationStep& s) {
            pages::CommandResult r = card(s);
            if (s.command.ins == 0x11) {
                if (k.handOver)
                    group.testCompare(QByteArray(8, '\x77'));
                if (k.corrupt)
                    r.data[0] = static_cast<char>(r.data[0] ^ 0x55);
            }
            return r;
        });
        w.ui.bTestRW->click();
        EXPECT_EQ(w.ui.cWOk->Value(), 3);
        EXPECT_EQ(w.ui.cROk->Value(), k.readsOk);
        EXPECT_EQ(w.ui.cRErr->Value(), k.readsErr);
        // The countdown reaches 0, and a last -1 follows.
        EXPECT_EQ(steps, (QList<int>{6, 5, 4, 3, 2, 1, 0, -1}));
    }
}

TEST(CardTestGroupTab, RepliesWithNoStepLeftEndOnlyARunningTest)
{
    CardWidgets w;
    platform::ScriptedPrompter prompter;
    MemoryCard card;
    ScriptedSender sender(std::ref(card));
    CardTestGroup group(w.ui.cards(), w.ui.options(), sender, prompter);
    group.setPause([](int) {});
    // Outside a run: the operator's options stay as they are.
    w.ui.cbVersionAuto->setChecked(false);
    w.ui.rgGache_0->setChecked(true);
    // Outside a run, testsEnded leaves both options as the operator set them.
    group.testsEnded();
    EXPECT_FALSE(w.ui.cbVersionAuto->isChecked());
    EXPECT_TRUE(w.ui.rgGache_0->isChecked());

    // During a run: it ends before its next step.
    w.ui.eNBRW->setValue(5);
    sender.setReply([&](const pages::OperationStep& s) {
        // testsEnded is called on the second 0xA1 command, so the run sends one read and no more
        // and puts the options back.
        if (s.command.ins == 0xA1 && sender.count(0xA1) == 2)
            group.testsEnded();
        return card(s);
    });
    w.ui.bTestRW->click();
    EXPECT_EQ(sender.count(0xA1), 2);
    EXPECT_EQ(sender.count(0x11), 1);
    EXPECT_FALSE(group.running());
    EXPECT_TRUE(w.ui.cbVersionAuto->isChecked());
    EXPECT_TRUE(w.ui.rgGache_1->isChecked());
}

namespace
{

// The console's forms with the counts and options the cases start from.
struct LoopWidgets : PageForms {
    LoopWidgets()
    {
        // Zero delays keep loops instant; item 4 is the read command 0x11, the echo sends 5 blocks
        // of 50 bytes, scans run 5 times expecting 2 readers, and no MAC is set, so the tunnel is
        // refused until one is given.
        for (QSpinBox* delay : {ui.spnTestsBclDelay, ui.spnEchoDelay})
            delay->setValue(0);
        ui.spnTestsBcl->setValue(0);
        ui.cbTestsBclCde->setCurrentIndex(4); // "Read"
        ui.spnEchoCnt->setValue(5);
        ui.spnEchoLen->setValue(50);
        ui.spnUDP->setValue(5);
        ui.JvSpinEdit4->setValue(2); // the form asks for 1 reader a scan
        ui.cbStopFailEcho->setChecked(true);
        ui.cbEndSound->setChecked(true);
        ui.eMac->clear();
    }
    LoopTestsTab::Pages pages() { return {ui.tests(), ui.options(), ui.udpClient()}; }
};

} // namespace

TEST(LoopTestsTabRuns, CommandLoopCountsAndEndsWithBeepsOnlyWhenLong)
{
    struct Case {
        int count;
        int sent;
        int beeps;
    };
    // A count of 0 still sends 3 commands; 25 sends 25 with no end beeps, while 26 ends with two
    // beeps.
    for (const Case& c : {Case{0, 3, 0}, Case{25, 25, 0}, Case{26, 26, 2}}) {
        LoopWidgets w;
        w.ui.spnTestsBcl->setValue(c.count);
        ScriptedSender sender([](const pages::OperationStep& s) {
            return s.command.ins == 0x11 ? ScriptedSender::Ok(QByteArray(8, 1)) : ScriptedSender::Ok();
        });
        platform::ScriptedPrompter prompter;
        LoopTestsTab tab(w.pages(), sender, nullptr, prompter);
        tab.setPause([](int) {});
        int beeps = 0;
        tab.setBeep([&beeps] { ++beeps; });
        bool panelDisabled = false;
        // This replaces the reply above, so every step gets a plain Ok; it notes whether the panel
        // is disabled while commands go out.
        sender.setReply([&](const pages::OperationStep&) {
            panelDisabled = !w.ui.pTests->isEnabled();
            return ScriptedSender::Ok();
        });
        w.ui.btnTestsBcl->click();
        EXPECT_EQ(sender.sent.size(), c.sent);
        // Label40 shows the commands sent, and Label41 the failures.
        EXPECT_EQ(w.ui.Label40->text(), QString::number(c.sent));
        EXPECT_EQ(w.ui.Label41->text(), QStringLiteral("0"));
        EXPECT_EQ(beeps, c.beeps) << c.count;
        EXPECT_TRUE(panelDisabled);
        EXPECT_TRUE(w.ui.pTests->isEnabled());
        EXPECT_TRUE(w.ui.lTestsCommande->text().startsWith(QStringLiteral(":11:00:")));
    }
}

TEST(LoopTestsTabRuns, StopEndsAFastLoop)
{
    LoopWidgets w;
    w.ui.spnTestsBcl->setValue(1000);
    ScriptedSender sender;
    platform::ScriptedPrompter prompter;
    LoopTestsTab tab(w.pages(), sender, nullptr, prompter);
    tab.setPause([](int) {});
    tab.setBeep([] {});
    sender.setReply([&](const pages::OperationStep& s) {
        // Fast-loop steps do not wait for a reply, so timeouts neither slow nor stop the loop;
        // Button1, clicked on the seventh send, ends it, and Label40 shows "-".
        EXPECT_FALSE(s.waitReply);
        if (sender.sent.size() == 7)
            w.ui.Button1->click();
        return ScriptedSender::TimedOut();
    });
    w.ui.btnFastTestsBcl->click();
    EXPECT_EQ(sender.sent.size(), 7);
    EXPECT_EQ(w.ui.Label40->text(), QStringLiteral("-"));
}

TEST(LoopTestsTabRuns, EchoThroughTheLinkOrTheTunnel)
{
    LoopWidgets w;
    // Both senders answer with the data they were sent, so every echo compares equal.
    ScriptedSender link([](const pages::OperationStep& s) { return ScriptedSender::Ok(s.command.data); });
    ScriptedSender tunnel([](const pages::OperationStep& s) { return ScriptedSender::Ok(s.command.data); });
    platform::ScriptedPrompter prompter;
    LoopTestsTab tab(w.pages(), link, &tunnel, prompter);
    tab.setPause([](int) {});
    QStringList debug;
    QObject::connect(&tab, &ToolController::debugLine, [&](const QString& s) { debug << s; });
    w.ui.btstEcho->click();
    EXPECT_EQ(link.count(0xAC), 5);
    EXPECT_EQ(w.ui.lEchoOk->text(), QStringLiteral("5"));
    EXPECT_EQ(w.ui.lEchoErr->text(), QStringLiteral("0"));
    EXPECT_EQ(debug.size(), 5);

    // Without an open link the tunnel is taken, and it needs a MAC address.
    tab.setReaderLinkOpen(false);
    w.ui.btstEcho->click();
    EXPECT_TRUE(w.ui.cbEchoUDP->isChecked());
    EXPECT_EQ(prompter.asked().back().text, QStringLiteral("adresse MAC non définie"));
    EXPECT_TRUE(tunnel.sent.isEmpty());
    w.ui.eMac->setText(QStringLiteral(":00:20:4A:12:34:56"));
    w.ui.btstEcho->click();
    EXPECT_EQ(tunnel.count(0xAC), 5);
    // The link count stays at 5 from the first run.
    EXPECT_EQ(link.count(0xAC), 5);
}

TEST(LoopTestsTabRuns, EchoLengthOddIsPaintedRed)
{
    LoopWidgets w;
    ScriptedSender sender;
    platform::ScriptedPrompter prompter;
    LoopTestsTab tab(w.pages(), sender, nullptr, prompter);
    // An odd echo length is painted red; an even one clears the style.
    w.ui.spnEchoLen->setValue(51);
    EXPECT_TRUE(w.ui.spnEchoLen->styleSheet().contains(QStringLiteral("red")));
    w.ui.spnEchoLen->setValue(52);
    EXPECT_FALSE(w.ui.spnEchoLen->styleSheet().contains(QStringLiteral("red")));
}

// The scans are counted by the readers they found; with "Arret si erreur" the
// test stops when the last command's outcome flag tells a failure, not on a
// scan that found too few readers.
TEST(LoopTestsTabRuns, UdpScanCountsScansAndStopsOnTheLastCommandsFailure)
{
    LoopWidgets w;
    ScriptedSender sender;
    platform::ScriptedPrompter prompter;
    LoopTestsTab tab(w.pages(), sender, nullptr, prompter);
    FakeConsoleActions console;
    tab.setConsoleActions(&console);
    tab.setPause([](int) {});
    bool replyOk = true;
    tab.setLastOutcome([&] { return replyOk; });
    // Each scan finds one reader more than the last; two are expected.
    int scans = 0;
    // The first scan finds one reader, fewer than the two expected, and each later scan finds one
    // more.
    console.onScan = [&] {
        ++scans;
        console.scan = {scans, QStringLiteral("00-20-4A-00-00-0%1").arg(scans - 1)};
    };
    struct Case {
        const char* name;
        bool stopOnFailure;
        bool lastCommandOk;
        int scans;
    } cases[] = {
        {"too few, not a failure", true, true, 5},
        {"failed, no stop asked", false, false, 5},
        {"failed, stop asked", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset each case, since the run counts spnUDP down by one per scan, from 5 to 0 for five
        // scans.
        scans = 0;
        replyOk = c.lastCommandOk;
        w.ui.spnUDP->setValue(5);
        w.ui.cbStopFailEcho->setChecked(c.stopOnFailure);
        w.ui.btstUDP->click();
        EXPECT_EQ(scans, c.scans);
        // Label33 counts scans that found too few readers (only the first, here), and Label32
        // counts those that found enough.
        EXPECT_EQ(w.ui.Label33->text(), QStringLiteral("1"));
        EXPECT_EQ(w.ui.Label32->text(), QString::number(c.scans - 1));
        EXPECT_EQ(w.ui.spnUDP->value(), 5 - c.scans);
    }
}
