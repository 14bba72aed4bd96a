/*
 * Drives FirmwareController through its page widgets, using a scripted prompter, a ScriptedSender
 * on a manual clock and a fixed firmware context. A click on the firmware button asks for a file
 * and a confirmation, disables the reader buttons, and leaves the sending to a timer-started
 * script; scriptRan waits for that script's end. The tests check the questions, the status and
 * debug lines, the instructions sent and the widget states after the run. They also check that a
 * cancelled, missing or refused file sends nothing.
 */
#include "fake_console_actions.h"
#include "firmware/firmware_controller.h"
#include "page_forms.h"
#include "print_helpers.h"
#include "scripted_sender.h"

#include "platform/prompter.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace firmware;

namespace
{

// Hands the controller whatever the test has stored in ctx at the moment it asks.
struct Context final : FirmwareContextSource {
    FirmwareContext ctx;
    FirmwareContext firmwareContext() const override { return ctx; }
};

class FirmwareControllerTest : public testing::Test
{
protected:
    // Members are built in declaration order, so clock, prompter and context exist before sender
    // and controller take references to them. The reply lambda reads refuseBlocks at call time, so
    // a test can still set it after construction.
    FirmwareControllerTest()
        : sender(clock, [this](const pages::OperationStep& s) { return answer(s); }),
          controller({forms.ui.readers(), forms.ui.frame(), forms.ui.debug()}, sender, &prompter, clock,
                     context)
    {
        controller.setConsoleActions(&console);
        // A reader is selected: the window's control states enable its buttons.
        for (QWidget* w : {static_cast<QWidget*>(&bFirmware), static_cast<QWidget*>(&bNum),
                           static_cast<QWidget*>(&btnLEDs), static_cast<QWidget*>(&bDetect)})
            w->setEnabled(true);
        eNumLect.setRange(0, 255);
        eNumLect.setValue(1);
        // These values show up in the confirmation as "de: Reader V 5.70" and in the debug line
        // "delay1:3".
        context.ctx.versionText = QStringLiteral("Reader V 5.70");
        context.ctx.versionNumber = 570;
        context.ctx.wait1 = 3;
        // Debug lines are kept as they come and status lines get a "status " prefix, so one list
        // holds both in their order.
        QObject::connect(&controller, &FirmwareController::debugLine,
                         [this](const QString& t) { lines << t; });
        QObject::connect(&controller, &FirmwareController::statusLine,
                         [this](const QString& t) { lines << QStringLiteral("status ") + t; });
    }

    pages::CommandResult answer(const pages::OperationStep& s)
    {
        // Once refuseBlocks is set, D0 instructions alone are refused, with status 0x75.
        if (s.command.ins == 0xD0 && refuseBlocks)
            return Refused(0x75);
        return Ok();
    }

    // Each call writes new.fvrn in the temporary directory, replacing any earlier one. The QFile
    // closes when it leaves scope, so the bytes are on disk before the name is used.
    QString fvrn(const QByteArray& bytes)
    {
        QFile f(dir.filePath(QStringLiteral("new.fvrn")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    // Waits for the script that Timer1 starts.
    bool scriptRan()
    {
        // Waits up to three seconds of real time, since the manual clock does not drive Timer1.
        // The signal's first argument is kept as success.
        QSignalSpy finished(&controller, &FirmwareController::scriptFinished);
        if (!finished.wait(3000))
            return false;
        success = finished.first().first().toBool();
        return true;
    }

    QTemporaryDir dir;
    PageForms forms;
    QToolButton& bFirmware = *forms.ui.bFirmware;
    QAction& actLecteur = *forms.ui.actFirmwareLecteur;
    QAction& actAntenne = *forms.ui.actFirmwareAntenne;
    QCheckBox& cbBoucle = *forms.ui.cbBoucle;
    QProgressBar& progress1 = *forms.ui.JvSpecialProgress1;
    QProgressBar& progress2 = *forms.ui.JvSpecialProgress2;
    QSpinBox& eNumLect = *forms.ui.eNumLect;
    QLineEdit& eData = *forms.ui.eData;
    QPushButton& bNum = *forms.ui.bNum;
    QPushButton& btnLEDs = *forms.ui.btnLEDs;
    QPushButton& bDetect = *forms.ui.bDetect;
    FakeConsoleActions console;
    platform::ManualClock clock;
    platform::ScriptedPrompter prompter;
    Context context;
    ScriptedSender sender;
    FirmwareController controller;
    QStringList lines;
    bool refuseBlocks = false;
    bool success = false;
};

TEST_F(FirmwareControllerTest, UpdateAfterTheFileAndTheQuestion)
{
    const QString file = fvrn(QByteArray::fromHex("4c021122410201025200ff"));
    // The answers are used in order: the file dialog gets the path, and the confirmation gets OK.
    prompter.answerText(file);
    prompter.answerOk();
    QSignalSpy suspended(&controller, &FirmwareController::dispatchSuspended);
    QSignalSpy chosen(&controller, &FirmwareController::readerChosen);
    controller.bFirmwareClick();

    ASSERT_EQ(prompter.asked().size(), 2u);
    EXPECT_EQ(prompter.asked()[0].kind, q("openFile"));
    EXPECT_EQ(prompter.asked()[0].title, q("Recherche du Firmware Orvan"));
    EXPECT_EQ(prompter.asked()[1].title, q("*** Mise à jour du firmware ***"));
    EXPECT_EQ(prompter.asked()[1].text,
              q("Mettre à jour le firmware ?\nde: Reader V 5.70\nvers: new.fvrn\nvérifiez la compatibilité"));
    // The dispatch is reported suspended and then resumed, both within the click itself.
    ASSERT_EQ(suspended.size(), 2);
    EXPECT_TRUE(suspended[0][0].toBool());
    EXPECT_FALSE(suspended[1][0].toBool());
    EXPECT_EQ(controller.FirmwareFile(), file);
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(lines.mid(0, 6),
              (QStringList{"status --Firmware", "", "", "-******************* Firmware *******************",
                           "delay1:3", "delay2:0"}));
    for (QWidget* w : {static_cast<QWidget*>(&bFirmware), static_cast<QWidget*>(&bNum),
                       static_cast<QWidget*>(&btnLEDs), static_cast<QWidget*>(&bDetect)})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(sender.sent.isEmpty()); // the script waits for Timer1

    ASSERT_TRUE(scriptRan());
    EXPECT_TRUE(success);
    // Reader 1 is the default here, so the 54 steps addressed to reader 0 carry @0. The file's
    // block and activation records appear as D0 11 22 and D1 01 02.
    EXPECT_EQ(sender.trace().mid(0, 7),
              (QStringList{"35", "54@0", "E0", "D0 11 22", "D1 01 02", "01", "54@0"}));
    EXPECT_TRUE(lines.contains(q("status -Firmware lecteur mis à jour avec succès.")));
    EXPECT_EQ(eData.text(), q(":01:02"));
    EXPECT_EQ(progress1.value(), 0);
    EXPECT_EQ(progress2.value(), 0);
    EXPECT_TRUE(bFirmware.isEnabled());
    EXPECT_TRUE(bDetect.isEnabled());
    // After the run, the chosen file is forgotten and the script object is released.
    EXPECT_TRUE(controller.FirmwareFile().isEmpty());
    EXPECT_EQ(controller.script(), nullptr);
}

TEST_F(FirmwareControllerTest, NothingIsSentWithoutAGoodConfirmedFile)
{
    const QByteArray good = QByteArray::fromHex("4c021122410100ff");
    // A block of 250 data bytes passes the plain format check. The case below expects the
    // scrambled-record refusal, so the controller checks this file as scrambled.
    const QByteArray wide =
        QByteArray::fromHex("4cfa") + QByteArray(250, '\x11') + QByteArray::fromHex("410100ff");
    // Each case stops before anything is sent: at the file dialog, at a path that does not exist,
    // at the question, or at a file the format check refuses.
    struct Case {
        const char* name;
        std::function<void()> answers;
        QString refusal; // the status line, empty: none
    } cases[] = {
        {"file dialog cancelled", [this] { prompter.answerCancel(); }, {}},
        {"file missing", [this] { prompter.answerText(dir.filePath(QStringLiteral("none.fvrn"))); }, {}},
        {"question cancelled",
         [&] {
             prompter.answerText(fvrn(good));
             prompter.answerNo();
         },
         {}},
        {"bad file",
         [this] {
             prompter.answerText(fvrn(QByteArray::fromHex("4c01aa07")));
             prompter.answerOk();
         },
         q("Erreur format fichier")},
        {"250 data bytes, scrambled",
         [&] {
             prompter.answerText(fvrn(wide));
             prompter.answerOk();
         },
         ScrambledRecordTooLongText()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by every case, so the queued answers and recorded lines are
        // cleared on each round.
        prompter.clear();
        lines.clear();
        c.answers();
        controller.bFirmwareClick();
        EXPECT_TRUE(controller.FirmwareFile().isEmpty());
        if (!c.refusal.isEmpty()) {
            EXPECT_TRUE(lines.contains(q("status ") + c.refusal));
        }
        EXPECT_FALSE(lines.contains(q("status --Firmware")));
        EXPECT_TRUE(bFirmware.isEnabled());
        // Real time passes here so that any timer the click started would have fired before the
        // sent list is checked.
        QTest::qWait(400);
        EXPECT_TRUE(sender.sent.isEmpty());
    }
}

TEST_F(FirmwareControllerTest, MenuEntriesSetTheReaderNumber)
{
    // Only the antenna entry from 5 moves the number to 133 and asks the console to synchronise.
    // The reader entry takes 133 back to 1, while 128, 0 and 12 stay as they are.
    struct Case {
        int number;
        QAction* entry;
        int expected;
        bool synchro;
    } cases[] = {
        {5, &actAntenne, 133, true}, {133, &actLecteur, 1, false}, {128, &actLecteur, 128, false},
        {0, &actAntenne, 0, false},  {12, &actLecteur, 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        eNumLect.setValue(c.number);
        console.asked.clear();
        prompter.clear();
        // Cancelling the file dialog stops each entry right after its number change, and the
        // dialog is asked once.
        prompter.answerCancel();
        c.entry->trigger();
        EXPECT_EQ(eNumLect.value(), c.expected);
        EXPECT_EQ(console.count(QStringLiteral("synchroniseReader")), c.synchro ? 1 : 0);
        EXPECT_EQ(prompter.count(q("openFile")), 1);
    }
    // The button itself keeps the number.
    eNumLect.setValue(133);
    prompter.answerCancel();
    bFirmware.click();
    EXPECT_EQ(eNumLect.value(), 133);
}

TEST_F(FirmwareControllerTest, LoopBoxCaptionTurnsRedWhenChecked)
{
    cbBoucle.click();
    // Checking the box turns its caption red; unchecking it turns the caption back to black.
    EXPECT_EQ(cbBoucle.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    cbBoucle.click();
    EXPECT_EQ(cbBoucle.palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(FirmwareControllerTest, ARefusedBlockIsReported)
{
    // With D0 refused, the script finishes unsuccessfully, logs the erreur Eprom line and never
    // reports success.
    refuseBlocks = true;
    prompter.answerText(fvrn(QByteArray::fromHex("4c021122410100ff")));
    prompter.answerOk();
    controller.bFirmwareClick();
    ASSERT_TRUE(scriptRan());
    EXPECT_FALSE(success);
    EXPECT_TRUE(lines.contains(q("-send fvrn error (L): erreur Eprom")));
    EXPECT_FALSE(lines.contains(q("status -Firmware lecteur mis à jour avec succès.")));
}

} // namespace
