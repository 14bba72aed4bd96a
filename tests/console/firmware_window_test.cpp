// The window's firmware group: the confirmation on the window's message
// dialog, then the update and a play list run through the window against the
// simulated reader over TCP and over USB HID.
#include "cards_area.h"
#include "firmware_area.h"
#include "forwarding_hid.h"
#include "odd_files.h"
#include "reader_list_controller.h"
#include "readers_area.h"
#include "readertools_area.h"
#include "test_console.h"
#include "tfrmreader.h"
#include "ui_tfprincipale.h"
#include "version_config_area.h"

#include "cards/card_grid_controller.h"
#include "cards/card_grid_dialog.h"
#include "dialogs/layered_message_dialog.h"
#include "firmware/firmware_controller.h"
#include "firmware/play_list_controller.h"
#include "link/fake_link.h"
#include "link/frame_codec.h"
#include "module/ip_wizard.h"
#include "platform/desktop_alert.h"
#include "platform/fake_hid_backend.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"
#include "readersim/pty_endpoint.h"
#include "readersim/server_client.h"
#include "readersim/simulated_hid_backend.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"
#include "readertools/passage_tab.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <iostream>
#include <span>

namespace
{

using dialogs::TLayeredMessageDialog;
using dialogs::TLayeredMessageDialogForm;
using platform::PumpWait;
using std::chrono::milliseconds;

const QByteArray kFile = QByteArray::fromHex("4c021122410201025200ff");

QString q(const char* s)
{
    return QString::fromUtf8(s);
}

// What the dialog showed when it came up.
struct Shown {
    bool visible = false;
    QString caption;
    QStringList buttons;
    QList<int> results;
    QString plain;
};

// Runs `act` on the pop-up once it is shown (the dialog's own loop runs meanwhile).
void whenShown(TLayeredMessageDialog& d, Shown& shown,
               const std::function<void(TLayeredMessageDialogForm*)>& act)
{
    auto* poll = new QTimer(&d);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [&d, &shown, act, poll] {
        TLayeredMessageDialogForm* form = d.Form();
        if (!form || !form->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        shown.visible = true;
        shown.caption = d.Caption();
        for (int i = 0; i < d.Buttons().Count(); ++i) {
            shown.buttons << d.Buttons().Items(i).Caption();
            shown.results << d.Buttons().Items(i).ButtonResult();
        }
        shown.plain = d.GetPlainText();
        act(form);
    });
    poll->start();
}

void press(QWidget* form, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(form, &down);
    QApplication::sendEvent(form, &up);
}

// The file the prompter hands to "Firmware", written in dir, and the
// confirmation answered "Ok" once it shows. False when the file was not written.
bool PrepareUpdate(const QTemporaryDir& dir, platform::ScriptedPrompter& prompter,
                   TLayeredMessageDialog& confirmation, Shown& shown, const QByteArray& file = kFile)
{
    QFile f(dir.filePath(QStringLiteral("new.fvrn")));
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
        return false;
    f.close();
    prompter.answerText(f.fileName());
    whenShown(confirmation, shown, [](TLayeredMessageDialogForm* form) {
        press(form, Qt::Key_Right);
        press(form, Qt::Key_Return);
    });
    return true;
}

class FirmwareWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        app = StartConsole(FakeServices());
        w = app->window.get();
        dm = app->dm01.get();
        w->Prompter = &prompter;
        StartNow(*w);
        w->runner().setReplyTimeout(150);
        w->session().VersionText = QStringLiteral("Reader V 5.70");
        // As with a reader selected.
        w->form().bFirmware->setEnabled(true);
    }

    // A failed case shows the console's debug log and what the reader took.
    void TearDown() override
    {
        if (HasFailure() && w)
            std::cerr << "debug log:\n"
                      << MemoText(*w, w->form().MemoDebug).right(6000).toStdString() << '\n';
    }

    // Short steps, so that a reader that never answers ends the script soon.
    void quickScript(milliseconds stepTimeout, milliseconds rescanInterval = milliseconds(100))
    {
        firmware::FirmwareScriptSettings s;
        s.stepTimeout = stepTimeout;
        s.rescanInterval = rescanInterval;
        s.rebootRescan = milliseconds(400);
        s.watchdogPauses = false;
        app->composition->firmware().controller().setTimings(s);
        dm->rescan().setRescanInterval(50);
    }

    QString fvrn(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    // Waits for the end of the script Timer1 starts; false when none ended.
    bool scriptEnded(bool& success, int ms = 10000)
    {
        QSignalSpy finished(&app->composition->firmware().controller(),
                            &firmware::FirmwareController::scriptFinished);
        if (!finished.wait(ms))
            return false;
        success = finished.first().first().toBool();
        return true;
    }

    QStringList mainLines() { return MemoText(*w, w->form().MainMemo).split(QLatin1Char('\n')); }

    QTemporaryDir dir;
    platform::ScriptedPrompter prompter;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    Tdm01* dm = nullptr;
};

TEST_F(FirmwareWindow, EveryAnswerButAnnulerStartsTheUpdate)
{
    FakeLink link;
    ASSERT_TRUE(link.open());
    dm->substituteLink(&link);
    w->session().CurrentReader.Link = 3;
    w->form().eNumLect->setValue(1);
    quickScript(milliseconds(300));
    TLayeredMessageDialog& d = app->composition->firmware().confirmation();

    const struct {
        const char* name;
        std::function<void(TLayeredMessageDialog&, TLayeredMessageDialogForm*)> answer;
        bool starts;
    } cases[] = {
        {"Esc", [](auto&, auto* f) { press(f, Qt::Key_Escape); }, false},
        {"window closed", [](auto&, auto* f) { f->close(); }, false},
        {"Annuler", [](auto& dlg, auto*) { dlg.CloseDialog(dialogs::mrCancel); }, false},
        {"Enter on the default button", [](auto&, auto* f) { press(f, Qt::Key_Return); }, false},
        {"Right then Enter",
         [](auto&, auto* f) {
             press(f, Qt::Key_Right);
             press(f, Qt::Key_Return);
         },
         true},
        {"time-out", [](auto& dlg, auto*) { dlg.SetTimeOut(20); }, true}, // 8 is no "Annuler"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.written.clear();
        prompter.clear();
        prompter.answerText(fvrn(QStringLiteral("a&b<c.fvrn"), kFile));
        Shown shown;
        whenShown(d, shown, [&](TLayeredMessageDialogForm* f) { c.answer(d, f); });
        w->form().bFirmware->click();
        d.SetTimeOut(0);

        EXPECT_TRUE(shown.visible);
        EXPECT_EQ(shown.caption, q("*** Mise à jour du firmware ***"));
        EXPECT_EQ(shown.buttons, (QStringList{"Annuler", "Ok"}));
        EXPECT_EQ(shown.results, (QList<int>{dialogs::mrCancel, dialogs::mrOk}));
        EXPECT_EQ(shown.plain, q("Mettre à jour le firmware ?\rde: Reader V 5.70\rvers: a&b<c.fvrn\r"
                                 "vérifiez la compatibilité"));
        EXPECT_EQ(prompter.count(QStringLiteral("confirm")), 0); // no plain question besides
        EXPECT_FALSE(w->session().DispatchSuspended);
        if (!c.starts) {
            EXPECT_FALSE(w->firmwareFileChosen());
            EXPECT_TRUE(w->form().bFirmware->isEnabled());
            QTest::qWait(500); // Timer1 would have started the script by now
            EXPECT_TRUE(link.written.isEmpty());
            EXPECT_EQ(w->session().ScriptState(), SCR_OFF);
            continue;
        }
        EXPECT_TRUE(w->firmwareFileChosen());
        EXPECT_FALSE(w->form().bFirmware->isEnabled());
        bool success = true;
        ASSERT_TRUE(scriptEnded(success));
        EXPECT_FALSE(success); // nobody answers on the fake link
        // The synchronisation that follows the previous case's update may
        // still come first; the update itself starts with the boot loader.
        const auto start = std::find_if(link.written.cbegin(), link.written.cend(),
                                        [](const QByteArray& f) { return quint8(f.at(2)) != 0xE0; });
        ASSERT_NE(start, link.written.cend());
        EXPECT_EQ(start->mid(1, 2), QByteArray::fromHex("0135")); // reader 1, boot loader
        EXPECT_TRUE(mainLines().contains(q("* plus de réponse du lecteur *")));
        EXPECT_EQ(w->session().ScriptState(), SCR_OFF);
    }
    dm->substituteLink(nullptr);
}

// A console with its USB reader, ready for an update: quick steps, a
// firmware file answered to the prompt, the confirmation accepted.
class FirmwareWindowUsb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        usb = StartWithUsbReader(prompter);
        ASSERT_TRUE(usb.app);
        w = usb.app->window.get();
        dm = usb.app->dm01.get();
        dm->rescan().stopRescan(); // no discovery of the bound reader meanwhile
        w->form().cbSynchro->setChecked(false);
        w->form().eNumLect->setValue(1);
        w->form().bFirmware->setEnabled(true);
        w->runner().setReplyTimeout(100);
        ASSERT_TRUE(PrepareUpdate(dir, prompter, usb.app->composition->firmware().confirmation(), shown));
    }

    void setStepTimeout(milliseconds step)
    {
        firmware::FirmwareScriptSettings s;
        s.stepTimeout = step;
        s.rescanInterval = milliseconds(100);
        s.watchdogPauses = false;
        usb.app->composition->firmware().controller().setTimings(s);
    }

    platform::ScriptedPrompter prompter;
    UsbConsole usb;
    TfPrincipale* w = nullptr;
    Tdm01* dm = nullptr;
    QTemporaryDir dir;
    Shown shown;
};

// A USB write that fails while the script runs is logged, but the operator
// is not told of it: the script reports on its own.
TEST_F(FirmwareWindowUsb, WriteFailureDuringTheScriptIsOnlyLogged)
{
    setStepTimeout(milliseconds(300));
    usb.hid->writeResult = 0;
    TfPrincipale& w = *this->w;
    QSignalSpy finished(&usb.app->composition->firmware().controller(),
                        &firmware::FirmwareController::scriptFinished);
    w.form().bFirmware->click();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_TRUE(
        MemoText(w, w.form().MemoDebug).contains(QStringLiteral("-Hid: erreur ecriture usb - nbr write=0")));
    const QStringList status = MemoText(w, w.form().MainMemo).split(QLatin1Char('\n'));
    EXPECT_TRUE(status.contains(q("* plus de réponse du lecteur *")));
    EXPECT_FALSE(status.contains(QStringLiteral("Erreur ecriture usb")));

    // Once the script is over the operator is told again.
    w.SendCommand("1", "FD", "15", "00", "00", "0", true);
    EXPECT_TRUE(MemoText(w, w.form().MainMemo)
                    .split(QLatin1Char('\n'))
                    .contains(QStringLiteral("Erreur ecriture usb")));
}

// A USB listing while the script runs finds no reader: eNumLect and the
// reader list stay for the script, the missing reader is only logged.
TEST_F(FirmwareWindowUsb, AListingDuringTheScriptLeavesTheReaderToIt)
{
    setStepTimeout(milliseconds(3000));
    dm->usbListing().setHidChangeInterval(1);
    TfPrincipale& w = *this->w;
    platform::FakeHidBackend* hid = usb.hid;
    // The script runs inside the click's handling: the listing is made and
    // looked at from a timer while it runs.
    const auto passes = [&] {
        return static_cast<int>(MemoText(w, w.form().MemoDebug).count(QStringLiteral("<<<HidChange")));
    };
    // What the window holds: before the listing, and after it.
    struct Seen {
        bool listed = false;
        int entries = 0;
        int number = 0;
        int passes = 0;
        bool stillRunning = false;
        bool rescan = false;
        QStringList debug;
        QString main;
    };
    const auto look = [&] {
        Seen now;
        now.listed = true;
        now.entries = static_cast<int>(w.session().Readers.count());
        now.number = w.form().eNumLect->value();
        now.passes = passes();
        now.stillRunning = w.session().ScriptState() != SCR_OFF;
        now.rescan = dm->rescan().rescanActive();
        now.debug = MemoText(w, w.form().MemoDebug).split(QLatin1Char('\n'));
        now.main = MemoText(w, w.form().MainMemo);
        return now;
    };
    Seen before, after;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (w.session().ScriptState() == SCR_OFF)
            return;
        if (!before.listed) {
            before = look();
            hid->devices.clear();
            hid->change();
        } else if (!after.listed && passes() > before.passes) {
            after = look();
            poll.stop();
            usb.app->composition->firmware().controller().stopScript();
        }
    });
    poll.start();
    QSignalSpy finished(&usb.app->composition->firmware().controller(),
                        &firmware::FirmwareController::scriptFinished);
    w.form().bFirmware->click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
    ASSERT_TRUE(after.listed);
    ASSERT_TRUE(after.stillRunning);
    EXPECT_EQ(after.number, before.number);
    EXPECT_EQ(after.entries, before.entries);
    EXPECT_TRUE(after.rescan);
    EXPECT_TRUE(std::any_of(after.debug.begin(), after.debug.end(), [](const QString& l) {
        return l.endsWith(QStringLiteral(" pas de lecteur Orvan"));
    }));
    EXPECT_FALSE(after.main.contains(q("->pas de lecteur Orvan détecté")));
}

// The reader at 127.0.0.1:10001 inside the test's own namespace.
class FirmwareWindowOverTcp : public FirmwareWindow
{
protected:
    void SetUp() override
    {
        readersim::ReaderConfig cfg;
        cfg.number = 1;
        cfg.rebootMs = 300;
        reader = sim.addReader(cfg);
        ASSERT_NE(sim.addTcp(reader, QHostAddress::LocalHost, 10001), nullptr);
        FirmwareWindow::SetUp();
        w->session().CurrentReader.Link = kLinkIp;
        w->form().eAddrIpLect->setText(QStringLiteral("127.0.0.1"));
        w->form().eNumLect->setValue(1);
        w->session().VersionText = QString::fromLatin1(reader->engine().versionText());
        // The reader answers every command: a loaded machine gets its time.
        w->runner().setReplyTimeout(TestMs(2000));
    }

    // Instructions the reader took, with their data: "35", "D0 11 22"...
    QStringList answered() const { return readersim::TakenCommands(reader->engine().log()); }

    readersim::Simulator sim;
    readersim::SimulatedReader* reader = nullptr;
};

TEST_F(FirmwareWindowOverTcp, FirmwareUpdatedThroughTheWindow)
{
    quickScript(milliseconds(TestMs(10000))); // a reboot on a loaded machine takes its time
    prompter.answerText(fvrn(QStringLiteral("new.fvrn"), kFile));
    Shown shown;
    whenShown(app->composition->firmware().confirmation(), shown, [](TLayeredMessageDialogForm* f) {
        press(f, Qt::Key_Right);
        press(f, Qt::Key_Return);
    });
    w->form().bFirmware->click();
    ASSERT_TRUE(shown.visible);
    bool success = false;
    ASSERT_TRUE(scriptEnded(success, 20000));
    EXPECT_TRUE(success);

    const QStringList sent = answered();
    const QStringList expected{"35", "54", "E0", "D0 11 22", "D1 01 02", "01", "54"};
    // The reader's log may hold earlier listings while it rebooted.
    qsizetype at = 0;
    for (const QString& step : expected) {
        at = sent.indexOf(step, at);
        ASSERT_GE(at, 0) << step.toStdString() << " in " << sent.join(QLatin1Char(',')).toStdString();
        ++at;
    }
    EXPECT_EQ(sent.first(), QStringLiteral("35"));
    EXPECT_EQ(reader->engine().versionText(), QByteArray("Reader V 5.71"));
    EXPECT_TRUE(mainLines().contains(q("-Firmware lecteur mis à jour avec succès.")));
    EXPECT_EQ(w->form().eData->text(), QStringLiteral(":01:02"));
    EXPECT_EQ(w->form().JvSpecialProgress1->value(), 0);
    EXPECT_EQ(w->form().JvSpecialProgress2->value(), 0);
    EXPECT_TRUE(w->form().bFirmware->isEnabled());
    EXPECT_FALSE(w->firmwareFileChosen());
    EXPECT_EQ(w->session().ScriptState(), SCR_OFF);
    // The dispatcher saw the script's replies: no reader entry came from its listings.
    EXPECT_TRUE(w->session().Readers.isEmpty());
    EXPECT_TRUE(MemoText(*w, w->form().MemoDebug).contains(QStringLiteral("$35 SCR_WAITING/SCRP_BTL")));
    // A fresh firmware: the configuration display goes to its defaults.
    EXPECT_EQ(w->form().eLeds->text(), QStringLiteral("VBR"));
}

// "Firmware" is clicked and confirmed while a page read waits for a reply
// that does not come: the update starts once the read has timed out, not
// inside its wait, and completes.
TEST_F(FirmwareWindowOverTcp, AnUpdateConfirmedDuringACommandStartsAfterIt)
{
    quickScript(milliseconds(TestMs(10000)));
    Shown shown;
    ASSERT_TRUE(PrepareUpdate(dir, prompter, app->composition->firmware().confirmation(), shown));
    reader->engine().silenceNext(1);
    QTimer::singleShot(50, w, [this] { w->form().bFirmware->click(); });
    const pages::CommandResult read = w->SendCommand("1", "FD", "15", "00", "00", "0", true);
    EXPECT_TRUE(read.timedOut);
    EXPECT_TRUE(shown.visible);
    bool success = false;
    ASSERT_TRUE(scriptEnded(success, TestMs(20000)));
    EXPECT_TRUE(success);
    const QString log = MemoText(*w, w->form().MemoDebug);
    const qsizetype timeout = log.indexOf(QStringLiteral("-TIMEOUT lect:"));
    const qsizetype bootLoader = log.indexOf(QStringLiteral(">> :FD:01:35:00:00:00"));
    ASSERT_GE(timeout, 0);
    ASSERT_GE(bootLoader, 0);
    EXPECT_LT(timeout, bootLoader);
}

TEST_F(FirmwareWindowOverTcp, PlayListRunThroughTheWindow)
{
    w->form().cbSynchro->setChecked(false);
    reader->engine().setScrambling(false);
    w->form().cbStopFail->setChecked(true);
    w->runner().setReplyTimeout(TestMs(2000)); // every row is answered
    QTableWidget* grid = w->form().sgCommandes;
    const QStringList rows[] = {
        {"", "54", "0", "0", "0", ""},
        {"250", "37", "0", "1", "0", ""},
        {"", "64", "0", "0", "0", ""}, // no card: refused, the run stops
        {"", "37", "0", "4", "0", ""},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    QElapsedTimer t;
    t.start();
    w->form().btnCmdPlayList->click();
    ASSERT_EQ(answered(), (QStringList{"54", "37", "64"}));
    // The run reached the 64, so it paused the 250 ms first.
    EXPECT_GE(t.elapsed(), 250);
    EXPECT_TRUE(w->form().btnCmdPlayList->isEnabled());
}

// The reader refuses the first synchronisation of the update: the console
// synchronises again and the update goes on to its end, with the final
// listing that confirms the reader.
TEST_F(FirmwareWindowOverTcp, ARefusedSynchronisationIsTriedAgain)
{
    quickScript(milliseconds(3000));
    ASSERT_TRUE(w->form().cbSynchro->isChecked());
    reader->engine().injectStatus(0xE0, 0x53);
    prompter.answerText(fvrn(QStringLiteral("new.fvrn"), kFile));
    Shown shown;
    whenShown(app->composition->firmware().confirmation(), shown, [](TLayeredMessageDialogForm* f) {
        press(f, Qt::Key_Right);
        press(f, Qt::Key_Return);
    });
    w->form().bFirmware->click();
    bool success = false;
    ASSERT_TRUE(scriptEnded(success, 20000));
    EXPECT_TRUE(success);
    const QStringList sent = answered();
    const qsizetype e0 = sent.indexOf(QStringLiteral("E0"));
    ASSERT_GE(e0, 0) << sent.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(sent.mid(e0, 3), (QStringList{"E0", "E0", "D0 11 22"}));
    const QStringList main = mainLines();
    EXPECT_TRUE(main.contains(q("-Firmware lecteur mis à jour avec succès.")));
    EXPECT_FALSE(main.contains(q("Opérations terminées.")) &&
                 !main.contains(q("-Firmware lecteur mis à jour avec succès.")));
    // The final listing only confirms the reader: its status line, no entry.
    EXPECT_TRUE(std::any_of(main.begin(), main.end(),
                            [](const QString& l) { return l.endsWith(q("->ip, lecteur n°1")); }));
    EXPECT_TRUE(w->session().Readers.isEmpty());
    EXPECT_TRUE(MemoText(*w, w->form().MemoDebug).contains(q("-Listage OK, synchro...")));
}

// A chosen file that cannot be read as it stands (2 GB, a pipe, a folder, a
// link to /dev/zero) is refused unread, before the question, with its
// reason: not "Erreur format fichier", which is said of a file read whole
// whose records are wrong. The reader is not touched.
TEST_F(FirmwareWindowOverTcp, FilesThatCannotBeReadAreRefusedWithTheirReason)
{
    const QString path = dir.filePath(QStringLiteral("new.fvrn"));
    for (const OddFile& c : kOddFiles) {
        SCOPED_TRACE(c.name);
        bool made = false;
        const auto writer = MakeOddFile(c.kind, path, made);
        ASSERT_TRUE(made);
        const QString why = q("firmware non chargé, ") + OddFileReason(c.kind, q("1 Mio")) + q(" : ") + path;
        const qsizetype before = mainLines().count(why);
        prompter.answerText(path);
        Shown shown;
        TLayeredMessageDialog& d = app->composition->firmware().confirmation();
        whenShown(d, shown, [&d](TLayeredMessageDialogForm*) { d.CloseDialog(dialogs::mrCancel); });
        w->form().bFirmware->click();
        EXPECT_FALSE(shown.visible);
        EXPECT_EQ(mainLines().count(why), before + 1) << mainLines().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(MemoText(*w, w->form().MemoDebug).contains(why));
        EXPECT_FALSE(mainLines().contains(q("Erreur format fichier")));
        EXPECT_FALSE(w->firmwareFileChosen());
        EXPECT_TRUE(w->form().bFirmware->isEnabled());
        if (writer) {
            EXPECT_FALSE(writer->unblocked());
        }
    }
    EXPECT_TRUE(answered().isEmpty());
}

// Files the reader must never see: refused before anything is sent, and a
// command the scrambled frame cannot carry is refused by the sender.
TEST_F(FirmwareWindowOverTcp, FilesRefusedBeforeTheReaderIsTouched)
{
    quickScript(milliseconds(3000));
    const QByteArray wide =
        QByteArray::fromHex("4cfa") + QByteArray(250, '\x11') + QByteArray::fromHex("410100ff");
    const QByteArray odd =
        QByteArray::fromHex("4cf9") + QByteArray(249, '\x11') + QByteArray::fromHex("410100ff");
    const struct {
        const char* name;
        QByteArray file;
        bool resynchro;
        QString status;
    } cases[] = {
        {"250 data bytes, scrambled", wide, true, firmware::ScrambledRecordTooLongText()},
        {"249 data bytes, scrambled", odd, true, firmware::ScrambledRecordTooLongText()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w->form().cbSynchro->setChecked(c.resynchro);
        prompter.answerText(fvrn(QStringLiteral("bad.fvrn"), c.file));
        Shown shown;
        TLayeredMessageDialog& d = app->composition->firmware().confirmation();
        whenShown(d, shown, [&d](TLayeredMessageDialogForm*) { d.CloseDialog(dialogs::mrOk); });
        w->form().bFirmware->click();
        EXPECT_TRUE(shown.visible);
        QTest::qWait(500); // Timer1 would have started the script by now
        EXPECT_TRUE(answered().isEmpty());
        EXPECT_TRUE(mainLines().contains(c.status)) << mainLines().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(w->firmwareFileChosen());
        EXPECT_TRUE(w->form().bFirmware->isEnabled());
    }

    // Any other command of 250 data bytes or more is not sent scrambled.
    w->form().cbSynchro->setChecked(true);
    w->form().eData->setText(QString::fromLatin1(QByteArray(250, '\x22').toHex(':').prepend(':')));
    w->SendCommand("1", "FD", "A9", "00", "00", "250", false);
    EXPECT_TRUE(answered().isEmpty());
    EXPECT_TRUE(MemoText(*w, w->form().MemoDebug)
                    .contains(q("-commande refusée: 250 octets de données, trop pour une trame chiffrée")))
        << MemoText(*w, w->form().MemoDebug).right(600).toStdString();
}

// Files of blocks alone and a file whose end byte is the buffer's fill go to
// the reader record by record. A reader still in its boot loader at the end
// is not reported as updated: the operator is told it stayed there.
TEST_F(FirmwareWindowOverTcp, FilesAreSentAsTheyStandAndTheEndTellsWhereTheReaderIs)
{
    quickScript(milliseconds(TestMs(10000)));
    w->form().cbSynchro->setChecked(false);
    reader->engine().setScrambling(false);
    const struct {
        const char* name;
        QByteArray file;
        QStringList records; // what the reader took of the file
        bool updated;
    } cases[] = {
        {"end byte from the fill", QByteArray::fromHex("4c01aa4101015200"), {"D0 AA", "D1 01", "01"}, true},
        {"one block", QByteArray::fromHex("4c021122ff"), {"D0 11 22"}, false},
        {"two blocks", QByteArray::fromHex("4c01aa4c01bbff"), {"D0 AA", "D0 BB"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reader->engine().clearLog();
        w->form().MainMemo->clear();
        for (auto* a : w->findChildren<platform::DesktopAlert*>())
            delete a;
        w->session().VersionText = QString::fromLatin1(reader->engine().versionText());
        prompter.answerText(fvrn(QStringLiteral("new.fvrn"), c.file));
        Shown shown;
        TLayeredMessageDialog& d = app->composition->firmware().confirmation();
        whenShown(d, shown, [&d](TLayeredMessageDialogForm*) { d.CloseDialog(dialogs::mrOk); });
        w->form().bFirmware->click();
        bool success = !c.updated;
        ASSERT_TRUE(scriptEnded(success, TestMs(20000)));
        EXPECT_EQ(success, c.updated);
        QStringList records;
        for (const QString& taken : answered())
            if (taken.startsWith(QLatin1String("D0")) || taken.startsWith(QLatin1String("D1")) ||
                taken == QLatin1String("01"))
                records << taken;
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(reader->engine().inBootLoader(), !c.updated);
        const QStringList main = mainLines();
        EXPECT_TRUE(main.contains(q("Fin émission firmware")));
        EXPECT_EQ(main.contains(q("-Firmware lecteur mis à jour avec succès.")), c.updated);
        EXPECT_EQ(main.contains(firmware::ReaderInBootLoaderText()), !c.updated)
            << main.join(QLatin1Char('|')).toStdString();
        QStringList alerts;
        for (auto* a : w->findChildren<platform::DesktopAlert*>())
            alerts << a->text();
        EXPECT_EQ(alerts.contains(firmware::ReaderInBootLoaderText()), !c.updated);
        EXPECT_EQ(w->session().ScriptState(), SCR_OFF);
    }
}

// While the update runs, a listing and closing the window are refused; an
// update that ends with the reader in its boot loader says so.
TEST_F(FirmwareWindowOverTcp, TheUpdateIsNotLeftHalfWay)
{
    quickScript(milliseconds(1500));
    reader->engine().injectRecordStatus(2, 0x75); // the activation is refused
    prompter.answerText(fvrn(QStringLiteral("new.fvrn"), kFile));
    Shown shown;
    whenShown(app->composition->firmware().confirmation(), shown, [](TLayeredMessageDialogForm* f) {
        press(f, Qt::Key_Right);
        press(f, Qt::Key_Return);
    });
    struct Seen {
        bool done = false;
        bool listingEnabled = false;
        bool runningAfterListing = false;
        bool runningAfterIp = false;
        bool visibleAfterClose = false;
    } seen;
    // Every pass of the loop, nested waits included: the reboot step may be
    // over within one command's round trip.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (seen.done || w->session().ScriptStep() != SCRP_REBOOT || w->session().ScriptState() == SCR_OFF)
            return;
        seen.done = true;
        // "Listage" and "Firmware" are back once the records are sent.
        seen.listingEnabled = w->form().bDetect->isEnabled() && w->form().bFirmware->isEnabled();
        w->form().bDetect->click();
        seen.runningAfterListing = w->session().ScriptState() != SCR_OFF;
        w->form().cbIP->setChecked(!w->form().cbIP->isChecked());
        seen.runningAfterIp = w->session().ScriptState() != SCR_OFF;
        w->close();
        seen.visibleAfterClose = w->isVisible();
    });
    poll.start();
    w->form().bFirmware->click();
    bool success = true;
    ASSERT_TRUE(scriptEnded(success, 20000));
    EXPECT_FALSE(success);
    ASSERT_TRUE(seen.done);
    EXPECT_TRUE(seen.listingEnabled);
    EXPECT_TRUE(seen.runningAfterListing);
    EXPECT_TRUE(seen.runningAfterIp);
    EXPECT_TRUE(seen.visibleAfterClose);
    const QStringList main = mainLines();
    EXPECT_TRUE(main.contains(q("Mise à jour en cours...")));
    EXPECT_FALSE(main.contains(q("-Firmware lecteur mis à jour avec succès.")));
    EXPECT_TRUE(main.contains(firmware::ReaderInBootLoaderText()));
    QStringList alerts;
    for (auto* a : w->findChildren<platform::DesktopAlert*>())
        alerts << a->text();
    EXPECT_TRUE(alerts.contains(firmware::ReaderInBootLoaderText()))
        << alerts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(alerts.contains(q("Mise à jour en cours...")));
    // The reader took the block, not the refused activation, and no reboot.
    EXPECT_FALSE(answered().contains(QStringLiteral("01")));
    EXPECT_EQ(reader->engine().versionText(), QByteArray("boot 1.02"));
}

// While the records go, unticking "IP" or "COMs" and editing the reader's
// address are refused and undone: the update keeps its link and completes.
// Once it is over they act again.
TEST_F(FirmwareWindowOverTcp, LinkBoxesAndAddressStayDuringTheUpdate)
{
    quickScript(milliseconds(TestMs(10000)));
    QByteArray file;
    for (int i = 0; i < 40; ++i)
        file += QByteArray::fromHex("4c021122");
    file += QByteArray::fromHex("410201025200ff");
    prompter.answerText(fvrn(QStringLiteral("new.fvrn"), file));
    Shown shown;
    whenShown(app->composition->firmware().confirmation(), shown, [](TLayeredMessageDialogForm* f) {
        press(f, Qt::Key_Right);
        press(f, Qt::Key_Return);
    });
    Ui::TfPrincipale& ui = w->form();
    for (QCheckBox* box : {ui.cbIP, ui.cbCom}) {
        const QSignalBlocker quiet(box);
        box->setChecked(true);
    }
    struct Seen {
        bool done = false;
        bool ip = false;
        bool com = false;
        QString address;
        bool linkOpen = false;
    } seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (seen.done || w->session().ScriptStep() != SCRP_ENVOI)
            return;
        seen.done = true;
        ui.cbIP->click();
        ui.cbCom->click();
        ui.eAddrIpLect->selectAll();
        QTest::keyClicks(ui.eAddrIpLect, QStringLiteral("10.0.0.9"));
        seen.ip = ui.cbIP->isChecked();
        seen.com = ui.cbCom->isChecked();
        seen.address = ui.eAddrIpLect->text();
        seen.linkOpen = dm->tcpLink().isOpen();
    });
    poll.start();
    w->form().bFirmware->click();
    bool success = false;
    ASSERT_TRUE(scriptEnded(success, 30000));
    ASSERT_TRUE(seen.done);
    EXPECT_TRUE(seen.ip);
    EXPECT_TRUE(seen.com);
    EXPECT_EQ(seen.address, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(seen.linkOpen);
    EXPECT_TRUE(success);
    EXPECT_EQ(reader->engine().versionText(), QByteArray("Reader V 5.71"));
    EXPECT_EQ(reader->engine().firmware().size(), 41);
    EXPECT_TRUE(mainLines().contains(q("-Firmware lecteur mis à jour avec succès.")));
    EXPECT_TRUE(mainLines().contains(q("Mise à jour en cours...")));
    const QString debug = MemoText(*w, ui.MemoDebug);
    for (const char* line : {"-IP refusé: Mise à jour en cours...", "-COMs refusé: Mise à jour en cours...",
                             "-adresse IP refusé: Mise à jour en cours..."})
        EXPECT_TRUE(debug.contains(q(line))) << line;

    // Once the update is over the box acts again: the reader's link closes.
    ASSERT_TRUE(dm->tcpLink().isOpen());
    ui.cbIP->click();
    EXPECT_FALSE(ui.cbIP->isChecked());
    EXPECT_FALSE(dm->tcpLink().isOpen());
}

// A reader on the console's TCP server beside the update, greeted before it
// starts; what the reader sends is taken from the moment a script's debug
// line is written.
class FirmwareWindowBesideServer : public FirmwareWindowOverTcp
{
protected:
    void startServer()
    {
        dm->servers().SetServerAddress(QHostAddress::LocalHost);
        app->composition->readerTools().servers.port = 0;
        w->form().cbTCPSrv->click();
        ASSERT_TRUE(dm->servers().TcpServerActive());
    }

    void makeServerReader(bool scrambling)
    {
        readersim::ReaderConfig config;
        config.number = 1;
        config.scrambling = scrambling;
        serverReader = std::make_unique<readersim::SimulatedReader>(config);
        serverClient = std::make_unique<readersim::ServerClient>(serverReader.get());
    }

    void connectServerReader()
    {
        serverClient->connectTo(QHostAddress::LocalHost, dm->servers().tcpServer().port());
    }
    // Its greeting written and over (answered or timed out), no command waiting.
    [[nodiscard]] bool serverReaderGreeted() const
    {
        return !serverClient->lines().isEmpty() && !w->runner().busy() && w->runner().greetingsWaiting() == 0;
    }

    // Runs `act` on the next pass of the loop once the script writes `line`.
    void whenScriptSays(const QString& line, std::function<void()> act)
    {
        firmware::FirmwareController& fw = app->composition->firmware().controller();
        QObject::connect(&fw, &firmware::FirmwareController::debugLine, &fw,
                         [this, line, act = std::move(act), &fw](const QString& l) {
                             if (l != line || acted)
                                 return;
                             acted = true;
                             QTimer::singleShot(0, &fw, act);
                         });
    }

    // Starts the update of `file`; true when the script ended with success.
    bool update(const QByteArray& file)
    {
        prompter.answerText(fvrn(QStringLiteral("new.fvrn"), file));
        TLayeredMessageDialog& d = app->composition->firmware().confirmation();
        whenShown(d, shown, [&d](TLayeredMessageDialogForm*) { d.CloseDialog(dialogs::mrOk); });
        w->form().bFirmware->click();
        bool success = false;
        EXPECT_TRUE(scriptEnded(success, TestMs(30000)));
        return success;
    }

    static QByteArray blocks(int count)
    {
        QByteArray file;
        for (int i = 0; i < count; ++i)
            file += QByteArray::fromHex("4c021122");
        return file + QByteArray::fromHex("410201025200ff");
    }

    Shown shown;
    bool acted = false;
    std::unique_ptr<readersim::SimulatedReader> serverReader;
    std::unique_ptr<readersim::ServerClient> serverClient;
};

// A reader connects to the TCP server while the records go, the records in
// clear and scrambled: the update completes on the new firmware, and the
// reader is greeted once it is over.
TEST_F(FirmwareWindowBesideServer, AServerReaderConnectingDuringTheTransferWaitsForItsEnd)
{
    for (const bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "clear");
        quickScript(milliseconds(TestMs(10000)));
        w->form().cbSynchro->setChecked(scrambled);
        reader->engine().setScrambling(scrambled);
        reader->engine().clearLog();
        w->session().VersionText = QString::fromLatin1(reader->engine().versionText());
        acted = false;
        if (!dm->servers().TcpServerActive())
            startServer();
        makeServerReader(scrambled);
        whenScriptSays(QStringLiteral("-script:SCRP_ENVOI-SendFVRN"), [this] { connectServerReader(); });
        EXPECT_TRUE(update(blocks(40)));
        EXPECT_TRUE(acted);
        EXPECT_EQ(reader->engine().versionText(), QByteArray("Reader V 5.71"));
        EXPECT_EQ(reader->engine().firmware().size(), 41);
        EXPECT_TRUE(mainLines().contains(q("-Firmware lecteur mis à jour avec succès.")));
        ASSERT_EQ(PumpWait::wait(TestMs(5000), [this] { return !serverClient->lines().isEmpty(); }),
                  PumpWait::Result::Done);
        EXPECT_EQ(UnescapeFrame(serverClient->lines().first()).mid(2, 1), QByteArray::fromHex("e0"));
        serverClient->disconnectFrom();
        (void)PumpWait::wait(TestMs(3000), [this] { return dm->servers().TcpServerConnectionCount() == 0; });
    }
}

// The update's reader delivers each reply as 3 bytes, then the rest 30 ms
// later, as serial-to-Ethernet modules do, while a reader on the TCP server
// sends a card removal every 10 or 200 ms, the update in clear and
// scrambled: the server reader's lines between the pieces cut none of the
// update's replies, and the update completes on the new firmware.
TEST_F(FirmwareWindowBesideServer, SplitRepliesBesideAServerReadersRemovalsComplete)
{
    startServer();
    reader->engine().setSplitReplies(30);
    for (const int everyMs : {10, 200}) {
        for (const bool scrambled : {false, true}) {
            SCOPED_TRACE(QStringLiteral("every %1 ms, %2")
                             .arg(everyMs)
                             .arg(scrambled ? "scrambled" : "clear")
                             .toStdString());
            quickScript(milliseconds(TestMs(10000)));
            w->form().cbSynchro->setChecked(scrambled);
            reader->engine().setScrambling(scrambled);
            reader->engine().clearLog();
            w->session().VersionText = QString::fromLatin1(reader->engine().versionText());
            makeServerReader(scrambled);
            connectServerReader();
            ASSERT_EQ(PumpWait::wait(TestMs(5000), [this] { return serverReaderGreeted(); }),
                      PumpWait::Result::Done);
            QTimer removals;
            QObject::connect(&removals, &QTimer::timeout, [this] { serverReader->sendEvent(0x17, {}); });
            removals.start(everyMs);
            const qsizetype logFrom = MemoText(*w, w->form().MemoDebug).size();
            EXPECT_TRUE(update(blocks(20)));
            removals.stop();
            EXPECT_EQ(reader->engine().firmware().size(), 21);
            EXPECT_EQ(reader->engine().versionText(), QByteArray("Reader V 5.71"));
            EXPECT_TRUE(mainLines().contains(q("-Firmware lecteur mis à jour avec succès.")));
            const QString log = MemoText(*w, w->form().MemoDebug).mid(logFrom);
            EXPECT_FALSE(log.contains(QStringLiteral("-erreur reception"))) << log.right(4000).toStdString();
            serverClient->disconnectFrom();
            (void)PumpWait::wait(TestMs(3000),
                                 [this] { return dm->servers().TcpServerConnectionCount() == 0; });
        }
    }
}

// With "Resynchro auto", a server reader's frame during the update: a lost
// session (status 0x53) or a frame out of the update's step, in the listing
// pause after the boot loader and during the transfer. It neither counts in
// the update's session nor resynchronises it: the reader takes only the
// script's commands, one synchronisation, and is updated.
TEST_F(FirmwareWindowBesideServer, AServerReaderFrameLeavesTheUpdateSession)
{
    const struct {
        const char* name;
        const char* when;
        quint8 ins;
        QByteArray data;
        quint8 status;
    } cases[] = {
        {"lost session in the listing pause", "-script:SCRP_LISTAGE", 0x17, {}, 0x53},
        {"card in the listing pause", "-script:SCRP_LISTAGE", 0x1C, QByteArray::fromHex("112233445566"),
         0x90},
        {"card removed during the transfer", "-script:SCRP_ENVOI-SendFVRN", 0x17, {}, 0x90},
        {"lost session during the transfer", "-script:SCRP_ENVOI-SendFVRN", 0x17, {}, 0x53},
    };
    ASSERT_TRUE(w->form().cbSynchro->isChecked());
    startServer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A listing pause longer than the resynchronisation's 200 ms.
        quickScript(milliseconds(TestMs(10000)), milliseconds(800));
        reader->engine().clearLog();
        w->session().VersionText = QString::fromLatin1(reader->engine().versionText());
        acted = false;
        makeServerReader(true);
        connectServerReader();
        ASSERT_EQ(PumpWait::wait(TestMs(5000), [this] { return serverReaderGreeted(); }),
                  PumpWait::Result::Done);
        whenScriptSays(q(c.when), [this, &c] {
            for (int i = 0; i < 3; ++i)
                serverReader->sendEvent(c.ins, c.data, c.status);
        });
        EXPECT_TRUE(update(blocks(20)));
        EXPECT_TRUE(acted);
        const QStringList taken = answered();
        const qsizetype boot = taken.indexOf(QStringLiteral("35"));
        ASSERT_GE(boot, 0);
        // The synchronisation that follows the update before is no part of this one.
        EXPECT_EQ(taken.mid(boot).count(QStringLiteral("E0")), 1)
            << taken.join(QLatin1Char(',')).toStdString();
        const qsizetype e0 = taken.indexOf(QStringLiteral("E0"), boot);
        for (qsizetype i = boot + 1; i < e0; ++i)
            EXPECT_EQ(taken[i], QStringLiteral("54")) << taken.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(reader->engine().firmware().size(), 21);
        EXPECT_EQ(reader->engine().versionText(), QByteArray("Reader V 5.71"));
        serverClient->disconnectFrom();
        (void)PumpWait::wait(TestMs(3000), [this] { return dm->servers().TcpServerConnectionCount() == 0; });
    }
}

// The console torn down in the middle of the transfer, from inside the
// update's own wait: the update is cancelled, the reader gets nothing more
// once the window is gone, and a desktop alert says it is left in its boot
// loader.
TEST_F(FirmwareWindowOverTcp, ConsoleTornDownMidUpdate)
{
    quickScript(milliseconds(1500));
    prompter.answerText(fvrn(QStringLiteral("new.fvrn"), kFile));
    Shown shown;
    whenShown(app->composition->firmware().confirmation(), shown, [](TLayeredMessageDialogForm* f) {
        press(f, Qt::Key_Right);
        press(f, Qt::Key_Return);
    });
    // The alerts as they come up on the screen.
    struct AlertWatch : QObject {
        QStringList texts;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show)
                if (auto* a = qobject_cast<platform::DesktopAlert*>(o))
                    texts << a->text();
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    const QPointer<TfPrincipale> window = w;
    qsizetype takenAtTeardown = -1;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!app || !answered().contains(QStringLiteral("D0 11 22")))
            return;
        poll.stop();
        takenAtTeardown = answered().size();
        app.reset();
        w = nullptr;
    });
    poll.start();
    w->form().bFirmware->click();
    EXPECT_EQ(PumpWait::wait(20000, [&] { return window.isNull(); }), PumpWait::Result::Done);
    ASSERT_GE(takenAtTeardown, 0);
    (void)PumpWait::wait(300);
    qApp->removeEventFilter(&watch);
    // At most the record in flight went after the teardown; no reboot.
    EXPECT_LE(answered().size(), takenAtTeardown + 1) << answered().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(answered().contains(QStringLiteral("01")));
    EXPECT_EQ(reader->engine().versionText(), QByteArray("boot 1.02"));
    EXPECT_TRUE(watch.texts.contains(firmware::ReaderInBootLoaderText()))
        << watch.texts.join(QLatin1Char('|')).toStdString();
}

// The simulated reader on the simulator's HID bus, bound as the console's
// USB reader: its device leaves the bus at the reboot the file asks for.
struct UsbReturn {
    const char* name;
    int rebootMs; // negative: never back
    bool success;
    QStringList afterReboot; // instructions written after the reboot frame
};

void PrintTo(const UsbReturn& c, std::ostream* os)
{
    *os << c.name;
}

class FirmwareWindowOverUsb : public ::testing::TestWithParam<UsbReturn>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        readersim::ReaderConfig cfg;
        cfg.number = 1;
        cfg.usb = true;
        cfg.scrambling = false;
        reader = sim.addReader(cfg);
        app = StartConsole(FakeServices(nullptr, std::make_unique<ForwardingHid>(sim.hid())));
        w = app->window.get();
        dm = app->dm01.get();
        w->Prompter = &prompter;
        StartNow(*w);
        w->form().cbSynchro->setChecked(false);
        {
            const QSignalBlocker quiet(w->form().cbUSB);
            w->form().cbUSB->setChecked(true);
        }
        dm->usbListing().SetUsbActive(true);
        sim.addHid(reader);
        ASSERT_EQ(PumpWait::wait(5000, [&] { return dm->usbListing().UsbReaderBound(); }),
                  PumpWait::Result::Done);
        dm->rescan().stopRescan(); // no discovery of the bound reader meanwhile
        w->session().CurrentReader.Link = kLinkUsb;
        w->form().eNumLect->setValue(1);
        w->form().bFirmware->setEnabled(true);
        w->runner().setReplyTimeout(AnsweringReaderMs()); // the reader answers every command it is sent
        firmware::FirmwareScriptSettings s;
        s.stepTimeout = milliseconds(6000); // longer than the reboot
        s.rescanInterval = milliseconds(100);
        s.watchdogPauses = false;
        app->composition->firmware().controller().setTimings(s);
        ASSERT_TRUE(PrepareUpdate(dir, prompter, app->composition->firmware().confirmation(), shown));
    }

    // The instruction of every output report written to the device, in order.
    QStringList written()
    {
        QStringList out;
        for (const QByteArray& r : sim.hid()->writtenReports())
            if (r.size() > 3 && quint8(r[1]) == 0xFD)
                out << BytesToHex(r.mid(3, 1));
        return out;
    }

    QTemporaryDir dir;
    readersim::Simulator sim;
    readersim::SimulatedReader* reader = nullptr;
    platform::ScriptedPrompter prompter;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    Tdm01* dm = nullptr;
    Shown shown;
};

TEST_P(FirmwareWindowOverUsb, TheFinalListingWaitsForTheReaderDevice)
{
    const UsbReturn& c = GetParam();
    reader->engine().setRebootMs(c.rebootMs);
    QSignalSpy finished(&app->composition->firmware().controller(),
                        &firmware::FirmwareController::scriptFinished);
    w->form().bFirmware->click();
    ASSERT_TRUE(shown.visible);
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    EXPECT_EQ(finished.first().first().toBool(), c.success);

    const QStringList sent = written();
    const qsizetype reboot = sent.indexOf(QStringLiteral("01"));
    ASSERT_GE(reboot, 0) << sent.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(sent.mid(0, reboot + 1), (QStringList{"35", "54", "E0", "D0", "D1", "01"}))
        << sent.join(QLatin1Char(',')).toStdString();
    QStringList listings = sent.mid(reboot + 1);
    listings.removeIf([](const QString& i) { return i != QStringLiteral("54"); });
    const QStringList main = MemoText(*w, w->form().MainMemo).split(QLatin1Char('\n'));
    const QString debug = MemoText(*w, w->form().MemoDebug);
    EXPECT_EQ(listings, c.afterReboot) << sent.join(QLatin1Char(',')).toStdString() << "\ndebug log:\n"
                                       << debug.toStdString();

    EXPECT_EQ(main.contains(q("-Firmware lecteur mis à jour avec succès.")), c.success);
    EXPECT_EQ(main.contains(q("* plus de réponse du lecteur *")), !c.success);
    EXPECT_EQ(debug.contains(q("-Firmware ok")), c.success);
    // The reboot step already waited for the device: the final listing
    // finds it there.
    EXPECT_FALSE(main.contains(q("veuillez patienter..")));
    EXPECT_FALSE(debug.contains(q("delay2000")));
    EXPECT_EQ(w->session().ScriptState(), SCR_OFF);
    EXPECT_EQ(reader->engine().versionText(), QByteArray("Reader V 5.71"));

    // The debug log without its time stamps.
    QStringList log;
    for (const QString& l : debug.split(QLatin1Char('\n')))
        log << l.mid(l.indexOf(QLatin1Char(' ')) + 1);
    const qsizetype sentReboot = log.indexOf(QStringLiteral(">> :FD:01:01:00:00:00:00"));
    ASSERT_GE(sentReboot, 0);
    // After the transfer a USB reader is not rescanned until its device is back.
    const qsizetype closed = log.indexOf(QStringLiteral("<GoScript SCR_WAITING/SCRP_REBOOT"), sentReboot);
    ASSERT_GT(closed, sentReboot);
    EXPECT_EQ(log.at(closed - 1), QStringLiteral("TimerScan:False"));
    EXPECT_FALSE(log.mid(sentReboot).contains(QStringLiteral("- hid autoscan activated -1")));
    // The listings sent after the reboot: the one that finds the reader back,
    // then, after "-Firmware ok", the final one.
    QList<qsizetype> listed;
    for (qsizetype i = sentReboot; i < log.size(); ++i)
        if (log.at(i) == QStringLiteral(">> :FD:00:54:00:00:00:AE"))
            listed << i;
    ASSERT_EQ(listed.size(), c.afterReboot.size());
    if (c.success) {
        const qsizetype ok = log.indexOf(QStringLiteral("-Firmware ok"), sentReboot);
        EXPECT_LT(listed.first(), ok);
        EXPECT_GT(listed.last(), ok);
    }
}

// Away for longer than one 1.5 s pause, or for good. Back: one listing
// acknowledges the reboot and one is the final listing, both once the device
// is there again. Gone: no listing is written and the reboot step times out.
INSTANTIATE_TEST_SUITE_P(Device, FirmwareWindowOverUsb,
                         ::testing::Values(UsbReturn{"BackAfter2500ms", 2500, true, {"54", "54"}},
                                           UsbReturn{"NeverBack", -1, false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the reader being updated sits.
enum class UpdateLink { Tcp, Pty, Usb };

// A console updating reader 1 over one link, with reader 2 over TCP at
// 127.0.0.2 beside it in the reader list; reader 1 is chosen and its link
// open, as the operator leaves it after choosing it.
struct UpdateBench {
    explicit UpdateBench(UpdateLink link)
    {
        EXPECT_TRUE(dir.isValid());
        readersim::ReaderConfig cfg;
        cfg.number = 1;
        cfg.rebootMs = 300;
        cfg.scrambling = false;
        cfg.usb = link == UpdateLink::Usb;
        reader = sim.addReader(cfg);
        readersim::ReaderConfig second;
        second.number = 2;
        second.scrambling = false;
        other = sim.addReader(second);
        EXPECT_NE(sim.addTcp(other, QHostAddress(QStringLiteral("127.0.0.2")), 10001), nullptr);
        if (link == UpdateLink::Tcp) {
            EXPECT_NE(sim.addTcp(reader, QHostAddress::LocalHost, 10001), nullptr);
        }

        app = StartConsole(FakeServices(
            &catalogue, link == UpdateLink::Usb ? std::make_unique<ForwardingHid>(sim.hid()) : nullptr));
        w = app->window.get();
        dm = app->dm01.get();
        w->Prompter = &prompter;
        StartNow(*w);
        Ui::TfPrincipale& ui = w->form();
        ui.cbSynchro->setChecked(false);
        for (QCheckBox* box : {ui.cbIP, ui.cbCom, ui.cbUSB}) {
            const QSignalBlocker quiet(box);
            box->setChecked(box != ui.cbUSB || link == UpdateLink::Usb);
        }
        ui.eAddrIpLect->setText(QStringLiteral("127.0.0.1"));
        w->form().eNumLect->setValue(1);
        w->runner().setReplyTimeout(TestMs(1000)); // every command but the listings of the reboot is answered

        ReaderListController& list = app->composition->readers().list();
        if (link == UpdateLink::Tcp) {
            list.AddReaderEntry(kLinkIp, 1, QStringLiteral("127.0.0.1"), QStringLiteral("Q6/7 IP"), QString(),
                                false, false);
        } else if (link == UpdateLink::Pty) {
            readersim::PtyEndpoint* pty = sim.addPty(reader);
            EXPECT_NE(pty, nullptr);
            const int com = pty ? RegisterPortQuietly(*catalogue, pty->slavePath()) : 0;
            list.AddReaderEntry(com, 1, QString(), QStringLiteral("Q6/7"), QString(), false, false);
        } else {
            dm->usbListing().SetUsbActive(true);
            sim.addHid(reader);
            EXPECT_EQ(PumpWait::wait(TestMs(5000), [&] { return dm->usbListing().UsbReaderBound(); }),
                      PumpWait::Result::Done);
            dm->rescan().stopRescan(); // no discovery of the bound reader meanwhile
            list.AddReaderEntry(kLinkUsb, 1, QString(), QStringLiteral("Q6/7"), QString(), false, false);
        }
        list.AddReaderEntry(kLinkIp, 2, QStringLiteral("127.0.0.2"), QStringLiteral("Q6/7 IP"), QString(),
                            false, false);
        // Reader 1 chosen as the operator chooses it: its link opens and it is listed.
        item(0)->click();
        EXPECT_EQ(w->session().CurrentReader.Link, w->session().Readers.entry(0).Link);
        EXPECT_TRUE(readersim::TakenCommands(other->engine().log()).isEmpty());
        reader->engine().clearLog();
        w->session().VersionText = QString::fromLatin1(reader->engine().versionText());
        ui.bFirmware->setEnabled(true);

        firmware::FirmwareScriptSettings s;
        s.stepTimeout = milliseconds(TestMs(10000));
        // The listing after the boot loader waits this long with no command
        // in flight: the clicks come then.
        s.rescanInterval = milliseconds(300);
        s.rebootRescan = milliseconds(400);
        s.watchdogPauses = false;
        app->composition->firmware().controller().setTimings(s);
        EXPECT_TRUE(PrepareUpdate(dir, prompter, app->composition->firmware().confirmation(), shown));
        // A reader dialog or the IP wizard that comes up is counted and closed.
        QObject::connect(&dialogWatch, &QTimer::timeout, [this] {
            QList<QDialog*> shown;
            for (TfrmReader* d : w->findChildren<TfrmReader*>())
                shown << d;
            for (module::IpWizard* d : w->findChildren<module::IpWizard*>())
                shown << d;
            for (QDialog* d : shown)
                if (d->isVisible()) {
                    ++dialogs;
                    d->reject();
                }
        });
        dialogWatch.start(10);
    }

    // A failed row shows the console's debug log.
    ~UpdateBench()
    {
        if (::testing::Test::HasFailure() && w)
            std::cerr << "debug log:\n"
                      << MemoText(*w, w->form().MemoDebug).right(8000).toStdString() << '\n';
    }
    UpdateBench(const UpdateBench&) = delete;
    UpdateBench& operator=(const UpdateBench&) = delete;

    [[nodiscard]] QAbstractButton* item(int i) const
    {
        return w->form().rgReader->findChild<QAbstractButton*>(QStringLiteral("rgReader_%1").arg(i));
    }

    // The card-memory grid, shown as its button shows it.
    [[nodiscard]] cards::TfrmCCGrid* grid()
    {
        w->form().bAffGrille->click();
        return app->composition->cards().grid().gridDialog();
    }

    // A third reader, connected to the console's TCP server on the loopback and greeted.
    void connectServerReader()
    {
        dm->servers().SetServerAddress(QHostAddress::LocalHost);
        app->composition->readerTools().servers.port = 0; // any free port
        w->form().cbTCPSrv->click();
        ASSERT_TRUE(dm->servers().TcpServerActive());
        readersim::ReaderConfig config;
        config.number = 1;
        config.scrambling = false;
        serverReader = std::make_unique<readersim::SimulatedReader>(config);
        serverClient = std::make_unique<readersim::ServerClient>(serverReader.get());
        serverClient->connectTo(QHostAddress::LocalHost, dm->servers().tcpServer().port());
        ASSERT_EQ(PumpWait::wait(TestMs(3000),
                                 [&] {
                                     return !serverClient->lines().isEmpty() &&
                                            dm->servers().TcpServerConnectionCount() > 0 &&
                                            !w->runner().busy();
                                 }),
                  PumpWait::Result::Done);
    }

    QTemporaryDir dir;
    readersim::Simulator sim;
    readersim::SimulatedReader* reader = nullptr; // reader 1, updated
    readersim::SimulatedReader* other = nullptr;  // reader 2
    platform::SerialCatalogue* catalogue = nullptr;
    platform::ScriptedPrompter prompter;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    Tdm01* dm = nullptr;
    Shown shown;
    QTimer dialogWatch;
    int dialogs = 0;                                          // reader dialogs and wizards that came up
    std::unique_ptr<readersim::SimulatedReader> serverReader; // on the TCP server, when connected
    std::unique_ptr<readersim::ServerClient> serverClient;
};

// A control refused while the update runs: how it is clicked, what its
// refusal names, what of it must stay as it was (none: nothing but the
// reader's commands), and what is made ready before the update (none: nothing).
struct UpdateControl {
    const char* name;
    const char* refused;
    std::function<void(UpdateBench&)> click;
    std::function<QString(UpdateBench&)> state;
    std::function<void(UpdateBench&)> prepare = {};
};

QString boxState(QCheckBox* box)
{
    return box->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
}

QString readerListState(UpdateBench& b)
{
    QStringList items;
    for (int i = 0; QAbstractButton* item = b.item(i); ++i)
        items << (item->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + item->text();
    return items.join(QLatin1Char('|')) + QStringLiteral(" chosen:") +
           QString::number(b.w->session().Readers.selectedIndex()) + QStringLiteral(" dialogs:") +
           QString::number(b.dialogs);
}

QString linkState(UpdateBench& b)
{
    return QStringLiteral("link:%1 tcp:%2 com:%3/%4 usb:%5 asked:%6")
        .arg(b.w->session().CurrentReader.Link)
        .arg(b.dm->tcpLink().isOpen() ? b.dm->TcpAddress() : QStringLiteral("closed"))
        .arg(b.dm->ComPortOpen())
        .arg(b.dm->ComPortNumber())
        .arg(b.dm->usbLink().isOpen())
        .arg(static_cast<int>(b.prompter.asked().size()));
}

const UpdateControl kUpdateControls[] = {
    {"ReaderItem", "lecteur", [](UpdateBench& b) { b.item(1)->click(); }, readerListState},
    {"Modifier", "modifier", [](UpdateBench& b) { b.w->form().actModifier->trigger(); }, readerListState},
    {"Ajouter", "ajouter", [](UpdateBench& b) { b.w->form().actAjouter->trigger(); }, readerListState},
    {"LectIp", "Lect. IP", [](UpdateBench& b) { QTest::mouseClick(b.w->form().JvLED4, Qt::LeftButton); },
     linkState},
    {"LectCom", "Lect. COM", [](UpdateBench& b) { QTest::mouseClick(b.w->form().JvLED5, Qt::LeftButton); },
     linkState},
    {"Usbs", "USBs", [](UpdateBench& b) { b.w->form().cbUSB->click(); },
     [](UpdateBench& b) { return boxState(b.w->form().cbUSB) + linkState(b); }},
    {"Coms", "COMs", [](UpdateBench& b) { b.w->form().cbCom->click(); },
     [](UpdateBench& b) { return boxState(b.w->form().cbCom) + linkState(b); }},
    {"Ip", "IP", [](UpdateBench& b) { b.w->form().cbIP->click(); },
     [](UpdateBench& b) { return boxState(b.w->form().cbIP) + linkState(b); }},
    {"Address", "adresse IP",
     [](UpdateBench& b) {
         b.w->form().eAddrIpLect->selectAll();
         QTest::keyClicks(b.w->form().eAddrIpLect, QStringLiteral("10.0.0.9"));
     },
     [](UpdateBench& b) { return b.w->form().eAddrIpLect->text() + linkState(b); }},
    {"RefreshUsb", "RefreshUSB", [](UpdateBench& b) { b.w->form().bRefreshUSB->click(); }, linkState},
    // "Gache" opens the chosen reader's link first.
    {"Strike", "liaison", [](UpdateBench& b) { b.w->form().bGache->click(); }, linkState},
    // A frame through the UDP tunnel leaves the reader's link.
    {"Tunnel", "UDP",
     [](UpdateBench& b) {
         b.w->form().eMac->setText(QStringLiteral(":00:20:4A:00:01:94"));
         b.w->form().Edit5->setText(QStringLiteral(":37:00:01:00"));
         b.w->form().bSendUDP->click();
     },
     linkState},
    // The broadcast scan closes the reader's TCP link.
    {"ScanIp", "scan", [](UpdateBench& b) { b.w->form().bScanIP->click(); },
     [](UpdateBench& b) { return b.w->form().eMac->text() + linkState(b); }},
    {"ConfigXport", "telnet",
     [](UpdateBench& b) {
         b.w->form().cbSerial->click();
         b.w->form().bWTelnet->click();
     },
     linkState},
};

void PrintTo(UpdateLink link, std::ostream* os)
{
    *os << (link == UpdateLink::Tcp ? "Tcp" : link == UpdateLink::Pty ? "Pty" : "Usb");
}

// What the updated reader took after the script's boot loader command and
// before the listing that followed it: the click comes in that pause.
QStringList TakenInTheListingPause(readersim::SimulatedReader& reader)
{
    const QStringList taken = readersim::TakenCommands(reader.engine().log());
    QStringList pause;
    const qsizetype bootLoader = taken.indexOf(QStringLiteral("35"));
    for (qsizetype i = bootLoader + 1; bootLoader >= 0 && i < taken.size(); ++i) {
        if (taken[i].startsWith(QLatin1String("54")))
            break;
        pause << taken[i];
    }
    return pause;
}

// While the update runs, with no command in flight, the control is clicked
// in an update of its own: it is refused with the update's message and
// status, what it would change stays as it was, neither reader takes any of
// its commands and the update completes on its reader.
void ClickDuringUpdate(UpdateLink link, const UpdateControl& c)
{
    SCOPED_TRACE(c.name);
    UpdateBench b(link);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    if (c.prepare)
        c.prepare(b);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const auto state = [&] { return c.state ? c.state(b) : QString(); };
    struct Seen {
        bool done = false;
        QString before;
        QString after;
        QString status; // the last status line after the click
    } seen;
    // Once the listing step has begun, the click comes in the first pass of
    // the event loop (nested waits included) with no command in flight: the
    // pause before the listing, or between its tries on a loaded machine.
    firmware::FirmwareController& fw = b.app->composition->firmware().controller();
    QTimer inPause;
    inPause.setInterval(0);
    QObject::connect(&inPause, &QTimer::timeout, &fw, [&] {
        if (b.w->session().ScriptState() == SCR_OFF || b.w->session().ScriptStep() != SCRP_LISTAGE) {
            inPause.stop();
            return;
        }
        if (b.w->runner().busy())
            return;
        inPause.stop();
        seen.done = true;
        seen.before = state();
        c.click(b);
        seen.after = state();
        seen.status = MemoText(*b.w, b.w->form().MainMemo).split(QLatin1Char('\n')).last();
    });
    QObject::connect(&fw, &firmware::FirmwareController::debugLine, &fw, [&](const QString& line) {
        if (line == QStringLiteral("-script:SCRP_LISTAGE") && !seen.done)
            inPause.start();
    });
    QSignalSpy finished(&fw, &firmware::FirmwareController::scriptFinished);
    b.w->form().bFirmware->click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(TestMs(30000)));
    ASSERT_TRUE(seen.done);
    EXPECT_EQ(seen.after.toStdString(), seen.before.toStdString());
    const QString debug = MemoText(*b.w, b.w->form().MemoDebug);
    EXPECT_TRUE(debug.contains(firmware::UpdateRefusalLine(q(c.refused))));
    EXPECT_EQ(seen.status.toStdString(), firmware::UpdateRunningText().toStdString());
    EXPECT_EQ(TakenInTheListingPause(*b.reader).join(QLatin1Char(',')).toStdString(), "");
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(b.reader->engine().versionText(), QByteArray("Reader V 5.71"));
    EXPECT_TRUE(readersim::TakenCommands(b.other->engine().log()).isEmpty())
        << readersim::TakenCommands(b.other->engine().log()).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(b.dialogs, 0);
    const QStringList main = MemoText(*b.w, b.w->form().MainMemo).split(QLatin1Char('\n'));
    EXPECT_TRUE(main.contains(q("-Firmware lecteur mis à jour avec succès.")));
    EXPECT_FALSE(main.contains(firmware::ReaderInBootLoaderText()));
}

class UpdateControls : public ::testing::TestWithParam<UpdateLink>
{
};

// Each control that can change the reader's link, port or address, or the
// chosen reader, clicked during an update over each link.
TEST_P(UpdateControls, EachIsRefusedAndTheUpdateCompletes)
{
    for (const UpdateControl& c : kUpdateControls)
        ClickDuringUpdate(GetParam(), c);
}

INSTANTIATE_TEST_SUITE_P(Links, UpdateControls,
                         ::testing::Values(UpdateLink::Tcp, UpdateLink::Pty, UpdateLink::Usb),
                         [](const auto& info) {
                             return std::string(info.param == UpdateLink::Tcp   ? "Tcp"
                                                : info.param == UpdateLink::Pty ? "Pty"
                                                                                : "Usb");
                         });

QString readerNumberState(UpdateBench& b)
{
    return QString::number(b.w->form().eNumLect->value());
}

QString serverReaderState(UpdateBench& b)
{
    return QStringLiteral("server lines:%1").arg(b.serverClient ? b.serverClient->lines().size() : -1);
}

void connectServerReader(UpdateBench& b)
{
    b.connectServerReader();
}

// The reader's buttons enabled, as the window's control states leave them
// once a reader is chosen.
void enableReaderButtons(UpdateBench& b)
{
    b.app->composition->readers().list().UpdateControlStates();
}

// The user's commands to the reader, by the page that holds them.
const UpdateControl kVersionCommands[] = {
    {"Version", "version", [](UpdateBench& b) { b.w->form().bVersion->click(); }, {}, enableReaderButtons},
    {"VersionRead",
     "version",
     [](UpdateBench& b) { b.w->form().bVersion2->click(); },
     {},
     enableReaderButtons},
    {"VersionMenu",
     "version",
     [](UpdateBench& b) { b.w->form().Version1->trigger(); },
     {},
     enableReaderButtons},
    {"WriteConfig",
     "écriture config",
     [](UpdateBench& b) { b.w->form().bWriteCfg->click(); },
     {},
     enableReaderButtons},
    {"WriteConfig2",
     "écriture config",
     [](UpdateBench& b) { b.w->form().bWriteCfg2->click(); },
     {},
     enableReaderButtons},
    {"WriteCentres",
     "écriture centres",
     [](UpdateBench& b) {
         b.w->form().mCentres->setPlainText(QStringLiteral("1234"));
         b.w->form().bWriteCfg3->click();
     },
     {}},
    {"ResetCentres", "RAZ centres", [](UpdateBench& b) { b.w->form().bRazCentres->click(); }, {}},
    {"Synchro", "synchro", [](UpdateBench& b) { b.w->form().bSynchro->click(); }, {}, enableReaderButtons},
    {"Reboot", "reboot", [](UpdateBench& b) { b.w->form().actReboot->trigger(); }, {}},
    {"BootLoader", "bootloader", [](UpdateBench& b) { b.w->form().actBootloader->trigger(); }, {}},
    {"PresetChip",
     "Cfg lecteur puce",
     [](UpdateBench& b) { b.w->form().Cfglecteurpuce1->trigger(); },
     {},
     enableReaderButtons},
    {"PresetTsp",
     "Cfg lecteur tsp",
     [](UpdateBench& b) { b.w->form().Cfglecteurtsp1->trigger(); },
     {},
     enableReaderButtons},
    {"PresetScreen",
     "Cfg lecteur écran",
     [](UpdateBench& b) { b.w->form().Cfglecteurcran1->trigger(); },
     {},
     enableReaderButtons},
    {"ReaderSynchro", "synchro lecteur", [](UpdateBench& b) { b.w->form().Button6->click(); },
     readerNumberState, enableReaderButtons},
    {"AntennaSynchro", "synchro antenne", [](UpdateBench& b) { b.w->form().Button11->click(); },
     readerNumberState, enableReaderButtons},
    // Beeps and the door strike open the reader's link first: the link refuses them.
    {"Beeps",
     "liaison",
     [](UpdateBench& b) {
         b.w->form().cbBip->setChecked(true);
         b.w->form().bBips->click();
     },
     {}},
};

const UpdateControl kCardCommands[] = {
    {"CardPresent", "carte présente", [](UpdateBench& b) { b.w->form().bCartePres->click(); }, {}},
    {"ReadCard", "lecture carte", [](UpdateBench& b) { b.w->form().bReadCard->click(); }, {}},
    {"WriteCard",
     "écriture carte",
     [](UpdateBench& b) {
         b.w->form().eNom->setText(QStringLiteral("NOM"));
         b.w->form().ePrenom->setText(QStringLiteral("PRENOM"));
         b.w->form().bWriteCard->click();
     },
     {}},
    {"MifareReset", "RAZ Mifare", [](UpdateBench& b) { b.w->form().bRAZMF->click(); }, {}},
    {"RfInfo", "infos RF", [](UpdateBench& b) { b.w->form().RF1->trigger(); }, {}},
    {"CentresMenu", "RAZ centres", [](UpdateBench& b) { b.w->form().RazCentres1->trigger(); }, {}},
    {"ReadWholeCard", "lire carte", [](UpdateBench& b) { b.grid()->bReadFullCard->click(); }, {}},
    {"WriteWholeCard",
     "écrire carte",
     [](UpdateBench& b) {
         cards::TfrmCCGrid* grid = b.grid();
         grid->aFill00->trigger();
         grid->bWriteFullCard->click();
     },
     {}},
    {"ConfigCard", "créer carte", [](UpdateBench& b) { b.w->form().bCarteConfig->click(); }, {}},
    {"ConfigCardFromGrid", "ecrire carte", [](UpdateBench& b) { b.grid()->bEcrireCarte->click(); }, {}},
    {"FillArray", "fill array", [](UpdateBench& b) { b.grid()->bFillArrayC->click(); }, {}},
    {"UpdateGrid", "maj grille", [](UpdateBench& b) { b.grid()->bMajGrille->click(); }, {}},
    {"AdminShowers", "carte admin", [](UpdateBench& b) { b.w->form().bDoucheAdm->click(); }, {}},
    {"AdminCupboard", "carte admin", [](UpdateBench& b) { b.w->form().bPlacardAdm->click(); }, {}},
    {"AdminLocker", "carte admin", [](UpdateBench& b) { b.w->form().bArmoireAdm->click(); }, {}},
    {"ReadWriteTest", "tests R/W", [](UpdateBench& b) { b.w->form().bTestRW->click(); }, {}},
    {"ReadWrite10", "10 read/write", [](UpdateBench& b) { b.w->form().N10readwrite1->trigger(); }, {}},
    {"ReadWrite50", "50 read/write", [](UpdateBench& b) { b.w->form().N50readwrite1->trigger(); }, {}},
    // Encoding and the locker reset open the reader's link first: the link refuses them.
    {"Encode", "liaison", [](UpdateBench& b) { b.w->form().btnEncoder->click(); }, {}},
    {"Decode", "liaison", [](UpdateBench& b) { b.w->form().btnRestEncod->click(); }, {}},
    {"LockerReset", "liaison", [](UpdateBench& b) { b.w->form().RAZCasier1->trigger(); }, {}},
};

const UpdateControl kToolCommands[] = {
    {"ScreenText",
     "message écran",
     [](UpdateBench& b) {
         b.w->form().Edit1->setText(QStringLiteral("Bonjour"));
         b.w->form().bSendMsg->click();
     },
     {}},
    {"ScreenFile",
     "envoi fichier",
     [](UpdateBench& b) {
         QFile f(b.dir.filePath(QStringLiteral("img.bmp")));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("BM0123456789");
         f.close();
         b.w->form().JvFilenameEdit1->setText(f.fileName());
         b.w->form().bSendFile->click();
     },
     {}},
    {"ScreenPicture",
     "affichage fichier",
     [](UpdateBench& b) {
         b.w->form().Edit2->setText(QStringLiteral("img.bmp"));
         b.w->form().bShowPict->click();
     },
     {}},
    {"ScreenDelete",
     "suppression fichier",
     [](UpdateBench& b) {
         b.prompter.answerYes();
         b.w->form().Edit2->setText(QStringLiteral("img.bmp"));
         b.w->form().bDelFile->click();
     },
     {}},
    {"LoopTests",
     "tests en boucle",
     [](UpdateBench& b) {
         b.w->form().spnTestsBcl->setValue(2);
         b.w->form().btnTestsBcl->click();
     },
     {}},
    {"FastLoopTests",
     "tests rapides",
     [](UpdateBench& b) {
         b.w->form().spnTestsBcl->setValue(2);
         b.w->form().btnFastTestsBcl->click();
     },
     {}},
    {"Echo", "écho", [](UpdateBench& b) { b.w->form().btstEcho->click(); }, {}},
    {"BleLevelsWrite", "définir levels", [](UpdateBench& b) { b.w->form().btnSetLevelBLEAA->click(); }, {}},
    {"BleLevelsRead", "lire levels", [](UpdateBench& b) { b.w->form().btnGetLevelBLE->click(); }, {}},
    {"PassageMemory", "info mémoire", [](UpdateBench& b) { b.w->form().btnPassMem->click(); }, {}},
    {"PassageUserClear",
     "raz user",
     [](UpdateBench& b) {
         b.prompter.answerYes();
         b.w->form().btnPassRaz->click();
     },
     {}},
    {"PassageLogClear",
     "raz log",
     [](UpdateBench& b) {
         b.prompter.answerYes();
         b.w->form().Button14->click();
     },
     {}},
    {"PassageFetch", "récupérer passages", [](UpdateBench& b) { b.w->form().btnPassGet->click(); }, {}},
    {"ClockRead", "lire datetime", [](UpdateBench& b) { b.w->form().btnPassReadRTC->click(); }, {}},
    {"ClockWrite",
     "écrire datetime",
     [](UpdateBench& b) { b.w->form().btnPassWriteRTC->click(); },
     {},
     // The computer's time, as "Oui" answers.
     [](UpdateBench& b) {
         b.app->composition->readerTools().passage->setClockQuestion(
             [](const QString&) { return readertools::PassageTab::ClockSource::Pc; });
     }},
};

const UpdateControl kOtherCommands[] = {
    {"PlayList",
     "playlist",
     [](UpdateBench& b) {
         QTableWidget* grid = b.w->form().sgCommandes;
         grid->setColumnCount(std::max(grid->columnCount(), 6));
         grid->setRowCount(std::max(grid->rowCount(), 1));
         const QStringList row{QStringLiteral("10"), QStringLiteral("37"), QStringLiteral("00"),
                               QStringLiteral("01"), QStringLiteral("0"),  QString()};
         for (int col = 0; col < static_cast<int>(row.size()); ++col)
             grid->setItem(0, col, new QTableWidgetItem(row[col]));
         b.w->form().btnCmdPlayList->click();
     },
     {}},
    {"UdpClientSend",
     "send",
     [](UpdateBench& b) {
         b.w->form().eMac->setText(QStringLiteral(":00:20:4A:00:01:94"));
         b.w->form().Edit5->setText(QStringLiteral(":37:00:01:00"));
         b.w->form().bSendC->click();
     },
     {}},
    {"IpConfig",
     "IP Config",
     [](UpdateBench& b) { b.w->form().IPFixe1->trigger(); },
     {},
     // A Q7: the menu goes on past its version check.
     [](UpdateBench& b) { b.app->composition->versionConfig().controller().VersionNumber = 571; }},
    {"ServerBeeps", "Bips serveur", [](UpdateBench& b) { b.w->form().btnTCPBip->click(); }, serverReaderState,
     connectServerReader},
    {"ServerStrike", "Gache serveur", [](UpdateBench& b) { b.w->form().btnTCPGache->click(); },
     serverReaderState, connectServerReader},
    {"ServerCard", "Carte serveur", [](UpdateBench& b) { b.w->form().btnTCPInfoCarte->click(); },
     serverReaderState, connectServerReader},
};

struct CommandPage {
    const char* name;
    std::span<const UpdateControl> controls;
};

void PrintTo(const CommandPage& page, std::ostream* os)
{
    *os << page.name;
}

class UpdateCommands : public ::testing::TestWithParam<CommandPage>
{
};

// The user's commands to the reader, each clicked during an update of its
// own over TCP (they do not depend on the link): each is refused and sends
// nothing, the update completes.
TEST_P(UpdateCommands, EachIsRefusedAndTheUpdateCompletes)
{
    for (const UpdateControl& c : GetParam().controls)
        ClickDuringUpdate(UpdateLink::Tcp, c);
}

INSTANTIATE_TEST_SUITE_P(Pages, UpdateCommands,
                         ::testing::Values(CommandPage{"Version", kVersionCommands},
                                           CommandPage{"Cards", kCardCommands},
                                           CommandPage{"Tools", kToolCommands},
                                           CommandPage{"Others", kOtherCommands}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the console does of itself while an update runs: a reaction to an
// event, fired in the listing pause after the boot loader (or as the
// boot-loader command goes out), and what the console logs for what it does
// not send.
struct UpdateReaction {
    const char* name;
    std::function<void(UpdateBench&)> prepare;
    std::function<void(UpdateBench&)> fire;
    QStringList logged;
    bool atBootLoader = false;
    QStringList notLogged = {}; // what the console must not do meanwhile
};

// A card on a reader: status 0x90, identifier 01 02 03, centre 1234, the
// block 0x30-0x3F with index 5 and 300 points, no administrator marker.
QByteArray CardEventData()
{
    return QByteArray::fromHex("010203"
                               "1234"
                               "05"
                               "0000000000"
                               "00"
                               "00"
                               "012C"
                               "D2"
                               "0000000000");
}

void CheckStrike(UpdateBench& b, int item)
{
    auto* button = b.w->form().rgGache->findChild<QRadioButton*>(QStringLiteral("rgGache_%1").arg(item));
    ASSERT_NE(button, nullptr);
    button->setChecked(true);
}

QString NotSent(const char* ins)
{
    return QStringLiteral("-commande $") + QLatin1String(ins) + q(" non envoyée: Mise à jour en cours...");
}

// Whether a command the reader took is one of the update script's.
bool ScriptsOwn(const QString& taken)
{
    static const QStringList own{"35", "54", "E0", "D0", "D1", "01", "37", "15"};
    return own.contains(taken.left(2));
}

void ReactDuringUpdate(const UpdateReaction& c)
{
    SCOPED_TRACE(c.name);
    UpdateBench b(UpdateLink::Tcp);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    b.connectServerReader();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    if (c.prepare)
        c.prepare(b);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    firmware::FirmwareController& fw = b.app->composition->firmware().controller();
    const QString when = QString::fromLatin1(c.atBootLoader ? "-script:SCRP_BTL" : "-script:SCRP_LISTAGE");
    bool fired = false;
    QObject::connect(&fw, &firmware::FirmwareController::debugLine, &fw, [&](const QString& line) {
        if (line != when || fired)
            return;
        fired = true;
        QTimer::singleShot(0, &fw, [&] { c.fire(b); });
    });
    QStringList taken; // by the updated reader, up to the update's end
    QObject::connect(&fw, &firmware::FirmwareController::scriptFinished, &fw,
                     [&] { taken = readersim::TakenCommands(b.reader->engine().log()); });
    QSignalSpy finished(&fw, &firmware::FirmwareController::scriptFinished);
    b.w->form().bFirmware->click();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(TestMs(30000)));
    ASSERT_TRUE(fired);
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(b.reader->engine().versionText(), QByteArray("Reader V 5.71"));
    const qsizetype boot = taken.indexOf(QStringLiteral("35"));
    ASSERT_GE(boot, 0) << taken.join(QLatin1Char(',')).toStdString();
    QStringList others;
    for (qsizetype i = boot + 1; i < taken.size(); ++i)
        if (!ScriptsOwn(taken[i]))
            others << taken[i];
    EXPECT_EQ(others.join(QLatin1Char(',')).toStdString(), "") << taken.join(QLatin1Char(',')).toStdString();
    const QString debug = MemoText(*b.w, b.w->form().MemoDebug);
    for (const QString& line : c.logged)
        EXPECT_TRUE(debug.contains(line)) << line.toStdString();
    for (const QString& line : c.notLogged)
        EXPECT_FALSE(debug.contains(line)) << line.toStdString();
    EXPECT_TRUE(readersim::TakenCommands(b.other->engine().log()).isEmpty());
}

const UpdateReaction kUpdateReactions[] = {
    {"CardOnAnotherReader",
     {},
     [](UpdateBench& b) { b.serverReader->sendEvent(0x16, CardEventData()); },
     {NotSent("34")}},
    {"CardWithScreenText",
     [](UpdateBench& b) { CheckStrike(b, 3); },
     [](UpdateBench& b) { b.serverReader->sendEvent(0x16, CardEventData()); },
     {NotSent("34"), NotSent("C1")}},
    {"Bluetooth",
     {},
     [](UpdateBench& b) { b.serverReader->sendEvent(0x1C, QByteArray::fromHex("112233445566")); },
     {NotSent("34")}},
    {"Barcode",
     {},
     [](UpdateBench& b) { b.serverReader->sendEvent(0x1B, QByteArray::fromHex("313233")); },
     {NotSent("34")}},
    {"LockerAndIndices",
     [](UpdateBench& b) {
         CheckStrike(b, 0);
         b.w->form().cbCasier->setChecked(true);
         b.w->form().cbChkInd->setChecked(true);
     },
     [](UpdateBench& b) { b.serverReader->sendEvent(0x16, CardEventData()); },
     {NotSent("11")}},
    {"PlayList",
     [](UpdateBench& b) {
         CheckStrike(b, 5);
         QTableWidget* grid = b.w->form().sgCommandes;
         grid->setColumnCount(std::max(grid->columnCount(), 6));
         grid->setRowCount(std::max(grid->rowCount(), 1));
         const QStringList row{
             QString(), QStringLiteral("64"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("0"),
             QString()};
         for (int col = 0; col < static_cast<int>(row.size()); ++col)
             grid->setItem(0, col, new QTableWidgetItem(row[col]));
     },
     [](UpdateBench& b) { b.serverReader->sendEvent(0x16, CardEventData()); },
     {q("-playlist non lancée: Mise à jour en cours...")}},
    {"CardOnTheUpdatedReader",
     {},
     [](UpdateBench& b) { b.reader->sendEvent(0x16, CardEventData()); },
     {NotSent("34")},
     true},
    // The module's reboot wait after a Telnet set-up, its timer due now.
    {"XportRebootWait",
     {},
     [](UpdateBench& b) { emit b.dm->telnet().xportRebootWaited(); },
     {q("-attente reboot xport refusé: Mise à jour en cours...")},
     false,
     {q("-ARX recherche et listage...")}},
};

class UpdateReactions : public ::testing::TestWithParam<UpdateReaction>
{
};

// Each reaction comes during an update of its own over TCP: the updated
// reader takes nothing but the script's commands between its boot-loader
// command and the end, the console logs what it did not send, and the
// update completes.
TEST_P(UpdateReactions, NoneReachesTheUpdatedReader)
{
    ReactDuringUpdate(GetParam());
}

void PrintTo(const UpdateReaction& r, std::ostream* os)
{
    *os << r.name;
}

INSTANTIATE_TEST_SUITE_P(Events, UpdateReactions, ::testing::ValuesIn(kUpdateReactions),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
