// The memo menu, the keyboard shortcuts and what the pages do when shown.
#include "tfprincipale.h"

#include "ui_tfprincipale.h"

#include "memo_follow.h"
#include "module_area.h"
#include "timing_area.h"

#include "console/startup_rules.h"
#include "module/udp_client_controller.h"

#include "platform/codepage.h"
#include "platform/prompter.h"
#include "platform/safe_file.h"

#include <QApplication>
#include <QKeyEvent>

void TfPrincipale::wireCommands()
{
    // 1 selects the main memo and 2 the debug memo; clearing all memos also clears the TCP log,
    // which the single clears leave alone.
    connect(ui->actSaveMemoMain, &QAction::triggered, this, [this] { SaveMemo(1); });
    connect(ui->actSaveMemoDebug, &QAction::triggered, this, [this] { SaveMemo(2); });
    connect(ui->actSaveAllMemos, &QAction::triggered, this, [this] {
        SaveMemo(1);
        SaveMemo(2);
    });
    connect(ui->actClearMemoMain, &QAction::triggered, this, [this] { ClearMemos(true, false, false); });
    connect(ui->actClearMemoDebug, &QAction::triggered, this, [this] { ClearMemos(false, true, false); });
    connect(ui->actClearAllMemos, &QAction::triggered, this, [this] { ClearMemos(true, true, true); });

    // The logs keep their newest lines in view.
    for (QPlainTextEdit* memo : {ui->MainMemo, ui->MemoDebug, ui->mmoBle, ui->mmoDegrade, ui->mLogTCP})
        FollowNewestLines(memo);

    connect(ui->JvPageControl1, &QTabWidget::currentChanged, this, &TfPrincipale::JvPageControl1Change);
    connect(ui->JvPageControl2, &QTabWidget::currentChanged, this, &TfPrincipale::JvPageControl2Change);

    // The window sees the keys before its controls.
    qApp->installEventFilter(this);
}

bool TfPrincipale::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on widgets inside this window are handled. F6 and F8 are consumed even when
    // their buttons cannot be clicked, so the focused control never receives them.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F6) {
            if (ui->bDetect->isEnabled())
                ui->bDetect->click();
            return true;
        }
        if (key == Qt::Key_F8) {
            if (ui->bProgXport->isEnabled() && !ui->bProgXport->isHidden())
                ui->bProgXport->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfPrincipale::SaveMemo(int which)
{
    // Any value other than 1 selects the debug memo.
    QPlainTextEdit* memo = which == 1 ? ui->MainMemo : ui->MemoDebug;
    const QString proposed = MemoSavePath(DesktopFolder, which, QTime::currentTime());
    const QString title = QStringLiteral("Enregistrer memo%1").arg(which);
    // A cancelled box saves to the proposed path.
    const std::optional<QString> answer =
        Prompter ? Prompter->input(title, QStringLiteral("path:"), proposed) : std::nullopt;
    // With no prompter, or a cancelled box, the proposed path is used.
    const QString* path = answer ? &*answer : &proposed;
    // Pending log lines are written to the memo first, so the file holds everything logged so far.
    FlushMemos();
    QByteArray bytes;
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    // Each line is converted to Windows-1252 and ended with CRLF: "a\nb" is written as
    // "a\r\nb\r\n".
    for (const QString& line : lines)
        bytes += platform::toWin1252(line) + "\r\n";
    const platform::FileWrite saved = platform::SaveFileSafely(*path, bytes);
    // On failure an error box is shown and "saved." is not appended.
    if (!saved) {
        Prompter->message(title, platform::SaveFailedText(*path, saved), platform::Prompter::Icon::Error);
        return;
    }
    appendMemo(memo, QStringLiteral("saved."));
}

void TfPrincipale::ClearMemos(bool main, bool debug, bool tcp)
{
    FlushMemos(); // what was logged before goes too
    if (main)
        ui->MainMemo->clear();
    if (debug)
        ui->MemoDebug->clear();
    if (tcp)
        ui->mLogTCP->clear();
}

void TfPrincipale::JvPageControl1Change(int index)
{
    const QWidget* page = ui->JvPageControl1->widget(index);
    // The configuration tab restores the IP group's title and draws both link boxes in black.
    if (page == ui->tsConfig) {
        ui->gbLectIP->setTitle(QStringLiteral("Lecteur IP"));
        for (QCheckBox* box : {ui->cbSerial, ui->cbNetWrk}) {
            QPalette p = box->palette();
            p.setColor(QPalette::WindowText, Qt::black);
            box->setPalette(p);
        }
    } else if (page == ui->tsCarte) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{ui->eCentre, ui->lblCentre, ui->eIndice, ui->lblIndice,
                                             ui->ePoints, ui->lblPoints, ui->eSeances, ui->lblSeances})
            w->setVisible(true);
    } else if (page == ui->tsConfig2) {
        // The banner appears only when the version text contains "A5"; otherwise a dot is shown.
        ui->Label42->setText(session_->VersionText.contains(QLatin1String("A5"))
                                 ? QStringLiteral("** CONFIGURER L'ANTENNE ACTIVE **")
                                 : QStringLiteral(" · "));
    }
}

void TfPrincipale::JvPageControl2Change(int index)
{
    const QWidget* page = ui->JvPageControl2->widget(index);
    // The echo target follows the shown tab: the BLE log, the degraded-mode log, or none.
    if (page == ui->tsBLE)
        EchoMemo = ui->mmoBle;
    else if (page == ui->tsPassage)
        EchoMemo = ui->mmoDegrade;
    else
        EchoMemo = nullptr;

    if (page == ui->tsUdpClient) {
        moduleArea_->udpClient().udpClientTabShown(ui->cbIP->isChecked());
    } else if (page == ui->tsChronos && timingArea_) {
        timingArea_->FillTimingFilter();
    }
}
