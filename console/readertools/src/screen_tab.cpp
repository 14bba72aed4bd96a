#include "readertools/screen_tab.h"

#include "link/frame_codec.h"
#include "pages/config_writes.h"
#include "platform/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

namespace readertools
{

namespace
{

constexpr int kReadyPauseMs = 333;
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

ScreenTab::ScreenTab(const Controls& controls, pages::CommandSender& sender, platform::Prompter& prompter,
                     QObject* parent)
    : ToolController(sender, prompter, parent), c_(controls)
{
    c_.Edit1->setMaxLength(250);
    c_.Edit2->setMaxLength(250);
    c_.JvSpinEdit3->setRange(kMinChunk, kMaxChunk);
    connect(c_.Edit1, &QLineEdit::textChanged, this, &ScreenTab::Edit1Change);
    connect(c_.cBgColor, &QComboBox::currentIndexChanged, this, &ScreenTab::cBgColorChange);
    connect(c_.JvFilenameEdit1, &QLineEdit::textChanged, this, &ScreenTab::JvFilenameEdit1Change);
    if (c_.JvFilenameEdit1Browse)
        connect(c_.JvFilenameEdit1Browse, &QAbstractButton::clicked, this, &ScreenTab::JvFilenameEdit1Browse);
    connect(c_.bSendMsg, &QPushButton::clicked, this, &ScreenTab::bSendMsgClick);
    connect(c_.bSendFile, &QPushButton::clicked, this, &ScreenTab::bSendFileClick);
    connect(c_.bShowPict, &QPushButton::clicked, this, &ScreenTab::bShowPictClick);
    connect(c_.bDelFile, &QPushButton::clicked, this, &ScreenTab::bDelFileClick);
    Edit1Change();
    cBgColorChange();
}

Background ScreenTab::background() const
{
    return static_cast<Background>(qBound(0, c_.cBgColor->currentIndex(), 2));
}

void ScreenTab::errorDialog(const QString& text)
{
    prompter_.message(QStringLiteral("Erreur"), text, platform::Prompter::Icon::Error);
}

void ScreenTab::closingBeep()
{
    if (!c_.cbBip || c_.cbBip->isChecked())
        (void)send(pages::BeepCommand(1));
}

void ScreenTab::Edit1Change()
{
    c_.lLen->setText(QString::number(c_.Edit1->text().size()));
}

void ScreenTab::cBgColorChange()
{
    const quint32 bgr = BackgroundTextColour(background());
    QPalette p = c_.Edit1->palette();
    p.setColor(QPalette::Text, QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
    c_.Edit1->setPalette(p);
}

void ScreenTab::JvFilenameEdit1Change()
{
    if (!c_.JvFilenameEdit1->text().isEmpty())
        c_.Edit3->setText(RemoteNameFor(c_.Edit3->text(), c_.JvFilenameEdit1->text()));
}

void ScreenTab::JvFilenameEdit1Browse()
{
    const QString current = c_.JvFilenameEdit1->text();
    const QString dir = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    if (const std::optional<QString> path = prompter_.openFile(QString(), dir, QString()))
        c_.JvFilenameEdit1->setText(*path);
}

bool ScreenTab::AckScreenCommand()
{
    if (actions_ && actions_->busy())
        return false;
    // Its own beep decides, whatever the "Bip" option and the last command.
    if (!send(pages::BeepCommand(1)).ok) {
        errorDialog(QStringLiteral("Pas de réponse du lecteur"));
        return false;
    }
    pause(kReadyPauseMs);
    return true;
}

void ScreenTab::bSendMsgClick()
{
    DisabledWhile busy(c_.bSendMsg);
    QString error;
    const auto plan = PlanShowText(c_.Edit1->text(), background(), c_.JvSpinEdit2->value(), &error);
    if (!plan) {
        errorDialog(error);
        return;
    }
    emit statusLine(plan->status);
    if (plan->text != c_.Edit1->text())
        c_.Edit1->setText(plan->text);
    (void)send(plan->command);
    pause(kAfterTextMs);
    closingBeep();
}

void ScreenTab::showCardMessage(const QString& text, int backgroundItem)
{
    c_.cBgColor->setCurrentIndex(backgroundItem);
    c_.Edit1->setText(text);
    bSendMsgClick();
}

void ScreenTab::bSendFileClick()
{
    const QString path = c_.JvFilenameEdit1->text();
    QString error;
    const auto file = LoadFileBytes(path, &error);
    if (!file) {
        errorDialog(error);
        return;
    }
    const auto name = StoredName(c_.Edit3->text(), &error);
    if (!name) {
        errorDialog(error);
        return;
    }
    if (!AckScreenCommand())
        return;
    DisabledWhile busy(c_.bSendFile);
    c_.jpFile->setValue(0);
    emit statusLine(QStringLiteral("Envoi du fichier ") + Quoted(path));
    emit debugLine(QStringLiteral("-send file:") + Quoted(path));

    const QString stored = c_.Edit3->text();
    FileTransfer job(*file, c_.JvSpinEdit3->value(), *name, [this, stored](int done, bool last) {
        c_.jpFile->setValue(std::min(done, c_.jpFile->maximum()));
        if (last)
            emit debugLine(QStringLiteral("envoi terminé, stockage fichier ") + Quoted(stored));
    });
    c_.jpFile->setRange(0, std::max(1, job.progressMax()));
    sender_.run(job);
    c_.jpFile->setValue(0);
    if (job.stored())
        closingBeep();
    else
        errorDialog(QStringLiteral("Erreur survenue"));
}

std::optional<QByteArray> ScreenTab::readyForStoredFile()
{
    QString error;
    auto name = StoredName(c_.Edit2->text(), &error);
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
    const int seconds = c_.JvSpinEdit1->value();
    emit statusLine(
        QStringLiteral("Affichage du fichier %1 pendant %2s").arg(Quoted(c_.Edit2->text())).arg(seconds));
    if (!send(ShowPictureCommand(*name, seconds)).ok)
        errorDialog(ErrorNotFound());
}

void ScreenTab::bDelFileClick()
{
    if (!prompter_.question(QStringLiteral("Confirmation"),
                            QStringLiteral("Etes vous sur de vouloir supprimer ce fichier ?")))
        return;
    const auto name = readyForStoredFile();
    if (!name)
        return;
    emit statusLine(QStringLiteral("Suppression du fichier ") + Quoted(c_.Edit2->text()));
    emit debugLine(QStringLiteral("-del file:") + Quoted(BytesToColonHex(*name)));
    if (send(DeleteFileCommand(*name)).ok)
        prompter_.message(QStringLiteral("Information"), QStringLiteral("Fichier supprimé"));
    else
        errorDialog(ErrorNotFound());
}

} // namespace readertools
