/*
 * Controls the reader's display page. It sends a text with a background colour, uploads a local
 * file through FileTransfer, and shows or deletes a stored file. Uploads, shows and deletes first
 * go through AckScreenCommand: a beep that must be answered, then a pause. A text goes straight
 * out. After a text or a stored upload, closingBeep beeps only when the options page's Bip box is
 * checked. Field changes keep the length label, the text colour and the remote name in step with
 * what was typed.
 */
#include "readertools/screen_tab.h"

#include "link/frame_codec.h"
#include "pages/config_writes.h"
#include "platform/prompter.h"

#include "ui_display_page.h"
#include "ui_options_page.h"

#include <QFileInfo>

namespace readertools
{

namespace
{

// The wait, in milliseconds, after an answered readiness beep before the screen command is sent.
constexpr int kReadyPauseMs = 333;
// The wait, in milliseconds, after a text before the closing beep.
constexpr int kAfterTextMs = 100;

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString ErrorNotFound()
{
    return QStringLiteral("Erreur survenue\r(fichier non trouvé ?)");
}

} // namespace

ScreenTab::ScreenTab(Ui::DisplayPage& page, Ui::OptionsPage& options, pages::CommandSender& sender,
                     platform::Prompter& prompter, QObject* parent)
    : ToolController(sender, prompter, parent), page_(page), options_(options)
{
    // PlanShowText still checks kMaxScreenText on the padded text.
    page_.Edit1->setMaxLength(250);
    page_.Edit2->setMaxLength(250);
    // The spin box range matches the clamp FileTransfer applies to the chunk size.
    page_.JvSpinEdit3->setRange(kMinChunk, kMaxChunk);
    connect(page_.Edit1, &QLineEdit::textChanged, this, &ScreenTab::Edit1Change);
    connect(page_.cBgColor, &QComboBox::currentIndexChanged, this, &ScreenTab::cBgColorChange);
    connect(page_.JvFilenameEdit1, &QLineEdit::textChanged, this, &ScreenTab::JvFilenameEdit1Change);
    connect(page_.JvFilenameEdit1Browse, &QAbstractButton::clicked, this, &ScreenTab::JvFilenameEdit1Browse);
    connectCommand(page_.bSendMsg, "message écran", &ScreenTab::bSendMsgClick);
    connectCommand(page_.bSendFile, "envoi fichier", &ScreenTab::bSendFileClick);
    connectCommand(page_.bShowPict, "affichage fichier", &ScreenTab::bShowPictClick);
    connectCommand(page_.bDelFile, "suppression fichier", &ScreenTab::bDelFileClick);
    // Running these handlers once at construction makes the label and the text colour match the
    // initial fields.
    Edit1Change();
    cBgColorChange();
}

Background ScreenTab::background() const
{
    // The combo box index is clamped to 0..2. An empty box (index -1) gives Background value 0.
    return static_cast<Background>(qBound(0, page_.cBgColor->currentIndex(), 2));
}

void ScreenTab::errorDialog(const QString& text)
{
    prompter_.message(QStringLiteral("Erreur"), text, platform::Prompter::Icon::Error);
}

void ScreenTab::closingBeep()
{
    // The reply to this beep is not checked.
    if (options_.cbBip->isChecked())
        (void)send(pages::BeepCommand(1));
}

void ScreenTab::Edit1Change()
{
    page_.lLen->setText(QString::number(page_.Edit1->text().size()));
}

void ScreenTab::cBgColorChange()
{
    const quint32 bgr = BackgroundTextColour(background());
    QPalette p = page_.Edit1->palette();
    // The BGR value is split with the low byte as red. For Red, 0x0000FF becomes QColor(255, 0,
    // 0).
    p.setColor(QPalette::Text, QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
    page_.Edit1->setPalette(p);
}

void ScreenTab::JvFilenameEdit1Change()
{
    // An emptied path leaves Edit3 as it was. Otherwise Edit3 keeps its folder and takes the new
    // file name.
    if (!page_.JvFilenameEdit1->text().isEmpty())
        page_.Edit3->setText(RemoteNameFor(page_.Edit3->text(), page_.JvFilenameEdit1->text()));
}

void ScreenTab::JvFilenameEdit1Browse()
{
    const QString current = page_.JvFilenameEdit1->text();
    // The file dialog opens in the folder of the current path, if any.
    const QString dir = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    if (const std::optional<QString> path = prompter_.openFile(QString(), dir, QString()))
        page_.JvFilenameEdit1->setText(*path);
}

bool ScreenTab::AckScreenCommand()
{
    // When actions_ reports busy, nothing is sent and the command does not go ahead.
    if (actions_ && actions_->busy())
        return false;
    // Its own beep decides, whatever the "Bip" option and the last command.
    if (!send(pages::BeepCommand(1)).ok) {
        errorDialog(QStringLiteral("Pas de réponse du lecteur"));
        return false;
    }
    // The command goes ahead only after the pause.
    pause(kReadyPauseMs);
    return true;
}

void ScreenTab::bSendMsgClick()
{
    DisabledWhile busy(page_.bSendMsg);
    QString error;
    // Seconds come from JvSpinEdit2, and PlanShowText clamps them to a byte.
    const auto plan = PlanShowText(page_.Edit1->text(), background(), page_.JvSpinEdit2->value(), &error);
    if (!plan) {
        errorDialog(error);
        return;
    }
    emit statusLine(plan->status);
    // The padded text is written back into Edit1, which also refreshes the length label through
    // textChanged.
    if (plan->text != page_.Edit1->text())
        page_.Edit1->setText(plan->text);
    (void)send(plan->command);
    pause(kAfterTextMs);
    closingBeep();
}

// Changing the combo box index fires cBgColorChange first, so the colour matches before the text
// is sent as if the button were clicked.
void ScreenTab::showCardMessage(const QString& text, int backgroundItem)
{
    page_.cBgColor->setCurrentIndex(backgroundItem);
    page_.Edit1->setText(text);
    bSendMsgClick();
}

// The file, the name and the readiness beep are all checked before the button is disabled or
// anything about the transfer is logged.
void ScreenTab::bSendFileClick()
{
    const QString path = page_.JvFilenameEdit1->text();
    QString error;
    const auto file = LoadFileBytes(path, &error);
    if (!file) {
        errorDialog(error);
        return;
    }
    const auto name = StoredName(page_.Edit3->text(), &error);
    if (!name) {
        errorDialog(error);
        return;
    }
    if (!AckScreenCommand())
        return;
    DisabledWhile busy(page_.bSendFile);
    page_.jpFile->setValue(0);
    emit statusLine(QStringLiteral("Envoi du fichier ") + Quoted(path));
    emit debugLine(QStringLiteral("-send file:") + Quoted(path));

    // The stored name is captured by value for the last progress call's log line.
    const QString stored = page_.Edit3->text();
    FileTransfer job(*file, page_.JvSpinEdit3->value(), *name, [this, stored](int done, bool last) {
        // The progress value is capped at the bar's maximum.
        page_.jpFile->setValue(std::min(done, page_.jpFile->maximum()));
        if (last)
            emit debugLine(QStringLiteral("envoi terminé, stockage fichier ") + Quoted(stored));
    });
    // max(1, ...) keeps the bar's range from being empty when progressMax is 0.
    page_.jpFile->setRange(0, std::max(1, job.progressMax()));
    sender_.run(job);
    page_.jpFile->setValue(0);
    // job.stored() decides between the closing beep and the error dialog.
    if (job.stored())
        closingBeep();
    else
        errorDialog(QStringLiteral("Erreur survenue"));
}

// The name check and the readiness beep are shared by the show and delete actions. No value comes
// back after either one fails, and the error has been shown by then.
std::optional<QByteArray> ScreenTab::readyForStoredFile()
{
    QString error;
    auto name = StoredName(page_.Edit2->text(), &error);
    if (!name) {
        errorDialog(error);
        return std::nullopt;
    }
    if (!AckScreenCommand())
        return std::nullopt;
    return name;
}

void ScreenTab::bShowPictClick()
{
    const auto name = readyForStoredFile();
    if (!name)
        return;
    // The seconds are clamped to 0..255 when the command is built, but the status line shows the
    // spin box value.
    const int seconds = page_.JvSpinEdit1->value();
    emit statusLine(
        QStringLiteral("Affichage du fichier %1 pendant %2s").arg(Quoted(page_.Edit2->text())).arg(seconds));
    if (!send(ShowPictureCommand(*name, seconds)).ok)
        errorDialog(ErrorNotFound());
}

void ScreenTab::bDelFileClick()
{
    // The confirmation comes before the name check and the beep, so a refusal sends nothing.
    if (!prompter_.question(QStringLiteral("Confirmation"),
                            QStringLiteral("Etes vous sur de vouloir supprimer ce fichier ?")))
        return;
    const auto name = readyForStoredFile();
    if (!name)
        return;
    emit statusLine(QStringLiteral("Suppression du fichier ") + Quoted(page_.Edit2->text()));
    // The stored name is logged as its bytes in colon hex.
    emit debugLine(QStringLiteral("-del file:") + Quoted(BytesToColonHex(*name)));
    if (send(DeleteFileCommand(*name)).ok)
        prompter_.message(QStringLiteral("Information"), QStringLiteral("Fichier supprimé"));
    else
        errorDialog(ErrorNotFound());
}

} // namespace readertools
