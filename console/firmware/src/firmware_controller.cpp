#include "firmware/firmware_controller.h"

#include "dialogs/firmware_confirmation.h"
#include "platform/clock.h"
#include "platform/prompter.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace firmware
{

namespace
{

constexpr int kScriptStartMs = 333;

QString confirmationText(const QString& version, const QString& fileName)
{
    return QStringLiteral("Mettre à jour le firmware ?\nde: ") + version + QStringLiteral("\nvers: ") +
           QFileInfo(fileName).fileName() + QStringLiteral("\nvérifiez la compatibilité");
}

} // namespace

FirmwareController::FirmwareController(const Controls& controls, pages::CommandSender& sender,
                                       platform::Prompter* prompter, const platform::Clock& clock,
                                       const FirmwareContextSource& context, QObject* parent)
    : QObject(parent), c_(controls), sender_(sender), prompter_(prompter), clock_(clock), context_(context)
{
    timer1_ = c_.Timer1 ? c_.Timer1 : &ownTimer1_;
    if (!c_.Timer1) {
        ownTimer1_.setSingleShot(true);
        ownTimer1_.setInterval(kScriptStartMs);
        connect(&ownTimer1_, &QTimer::timeout, this, &FirmwareController::Timer1Timer);
    }
    if (c_.bFirmware) {
        connect(c_.bFirmware, &QToolButton::clicked, this, &FirmwareController::bFirmwareClick);
        if (!c_.bFirmware->menu() && (c_.actFirmwareLecteur || c_.actFirmwareAntenne)) {
            auto* menu = new QMenu(c_.bFirmware);
            for (QAction* a : {c_.actFirmwareLecteur, c_.actFirmwareAntenne})
                if (a)
                    menu->addAction(a);
            c_.bFirmware->setMenu(menu);
        }
    }
    if (c_.actFirmwareLecteur)
        connect(c_.actFirmwareLecteur, &QAction::triggered, this,
                [this] { FirmwareMenuClick(FirmwareTarget::Reader); });
    if (c_.actFirmwareAntenne)
        connect(c_.actFirmwareAntenne, &QAction::triggered, this,
                [this] { FirmwareMenuClick(FirmwareTarget::Antenna); });
    if (c_.cbBoucle)
        connect(c_.cbBoucle, &QCheckBox::clicked, this, &FirmwareController::paintBoucle);
}

FirmwareController::~FirmwareController() = default;

void FirmwareController::paintBoucle(bool checked)
{
    QPalette p = c_.cbBoucle->palette();
    p.setColor(QPalette::WindowText, checked ? QColor(0xFF, 0, 0) : QColor(Qt::black));
    c_.cbBoucle->setPalette(p);
}

bool FirmwareController::ConfirmFirmwareUpdate(const QString& fileName, const QString& versionText)
{
    if (c_.LayeredMessageDialog1)
        return dialogs::ConfirmFirmwareUpdate(*c_.LayeredMessageDialog1, fileName, versionText);
    if (!prompter_)
        return false;
    return prompter_->confirm(QStringLiteral("*** Mise à jour du firmware ***"),
                              confirmationText(versionText, fileName));
}

void FirmwareController::FirmwareMenuClick(FirmwareTarget target)
{
    if (script_ || timer1_->isActive())
        return;
    if (c_.eNumLect && c_.eNumLect->value() > 0) {
        c_.eNumLect->setValue(FirmwareReaderNumber(c_.eNumLect->value(), target));
        if (target == FirmwareTarget::Antenna && actions_)
            actions_->synchroniseReader();
    }
    bFirmwareClick();
}

void FirmwareController::bFirmwareClick()
{
    if (script_ || timer1_->isActive())
        return; // one update at a time
    firmwareFile_.clear();
    emit dispatchSuspended(true);
    std::optional<QString> chosen;
    if (prompter_)
        chosen = prompter_->openFile(QStringLiteral("Recherche du Firmware Orvan"), QString(),
                                     QStringLiteral("Firmware Orvan (*.fvrn)"));
    const FirmwareContext ctx = context_.firmwareContext();
    const bool exists = chosen && !chosen->isEmpty() && QFileInfo(*chosen).isFile();
    const bool confirmed = exists && ConfirmFirmwareUpdate(*chosen, ctx.versionText);
    emit dispatchSuspended(false);
    if (!confirmed)
        return;

    // The whole file is checked before the reader is touched.
    image_ = ReadFirmwareFile(*chosen, ctx.resynchroAuto);
    if (!image_.ok) {
        emit debugLine(image_.refusal);
        emit statusLine(image_.refusal);
        return;
    }
    firmwareFile_ = *chosen;
    emit idleRequested();
    emit statusLine(QStringLiteral("--Firmware"));
    emit debugLine(QString());
    emit debugLine(QString());
    emit debugLine(QStringLiteral("-******************* Firmware *******************"));
    emit debugLine(QStringLiteral("delay1:") + QString::number(ctx.wait1));
    emit debugLine(QStringLiteral("delay2:") + QString::number(ctx.wait2));
    emit debugLine(QStringLiteral("delay3:") + QString::number(ctx.wait3));
    setButtons(false);
    if (c_.eNumLect)
        emit readerChosen(c_.eNumLect->value());
    timer1_->start();
}

void FirmwareController::setButtons(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(c_.bFirmware), static_cast<QWidget*>(c_.bNum),
                       static_cast<QWidget*>(c_.btnLEDs), static_cast<QWidget*>(c_.bDetect)})
        if (w)
            w->setEnabled(enabled);
}

void FirmwareController::Timer1Timer()
{
    timer1_->stop();
    if (!script_ && !firmwareFile_.isEmpty())
        startScript();
}

void FirmwareController::stopScript()
{
    if (script_)
        script_->cancel();
}

void FirmwareController::usbReaderReturned()
{
    if (script_)
        script_->usbReaderReturned();
}

void FirmwareController::startScript()
{
    const FirmwareContext ctx = context_.firmwareContext();
    FirmwareScriptSettings s = timings_;
    s.readerNumber = c_.eNumLect ? c_.eNumLect->value() : 1;
    s.fileName = firmwareFile_;
    s.versionText = ctx.versionText;
    s.versionNumber = ctx.versionNumber;
    s.mini = ctx.mini;
    s.beeps = ctx.beeps;
    s.usbLink = ctx.usbLink;
    s.scanInterval = ctx.scanInterval;
    s.takeResynchronisation = ctx.takeResynchronisation;
    script_ = std::make_unique<FirmwareScript>(image_, s, clock_, static_cast<FirmwareScriptOutput&>(*this));
    sender_.run(*script_);
    const bool success = script_->state() == pages::Operation::State::Done;
    const bool bootLoader = script_->leftInBootLoader();
    script_.reset();
    firmwareFile_.clear();
    transferEnded(); // also when the script ended before the transfer
    if (bootLoader) {
        emit statusLine(ReaderInBootLoaderText());
        emit alertRaised(QStringLiteral("*** Mise à jour du firmware ***"), ReaderInBootLoaderText());
    }
    emit scriptFinished(success);
}

void FirmwareController::transferEnded()
{
    // "Listage" and "Firmware" come back; the other two follow the reader's
    // state (the window's control states).
    for (QWidget* w : {static_cast<QWidget*>(c_.bFirmware), static_cast<QWidget*>(c_.bDetect)})
        if (w)
            w->setEnabled(true);
}

bool FirmwareController::updateRunning() const
{
    // Timer1 also runs the window's start-up: only a chosen file makes it ours.
    return script_ || (timer1_->isActive() && !firmwareFile_.isEmpty());
}

void FirmwareController::setScriptProgress(int position, int maximum)
{
    if (!c_.JvSpecialProgress1)
        return;
    c_.JvSpecialProgress1->setMaximum(qMax(1, maximum));
    c_.JvSpecialProgress1->setValue(qBound(0, position, c_.JvSpecialProgress1->maximum()));
}

void FirmwareController::setTransferProgress(int position, int maximum)
{
    if (!c_.JvSpecialProgress2)
        return;
    if (maximum > 0)
        c_.JvSpecialProgress2->setMaximum(maximum);
    c_.JvSpecialProgress2->setValue(qBound(0, position, c_.JvSpecialProgress2->maximum()));
}

void FirmwareController::setDataText(const QString& text)
{
    if (c_.eData)
        c_.eData->setText(text);
}

} // namespace firmware
