/*
 * Runs a firmware update from the reader panel's button or its menu. A click asks for a .fvrn
 * file, checks it, asks for confirmation, keeps the parsed image in image_ and the path in
 * firmwareFile_, then starts timer1_. The timer's tick builds a FirmwareScript from the context
 * read at that moment and hands it to sender_.run. Once run returns, the script's state gives the
 * result and the script is destroyed. The controller also serves as the script's output, showing
 * progress bars, the data field and the buttons' states. A non-null script_, or an active timer
 * with a chosen file, marks an update as running.
 */
#include "firmware/firmware_controller.h"

#include "dialogs/firmware_confirmation.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"
#include "ui_debug_page.h"
#include "ui_main_window.h"
#include "ui_readers_panel.h"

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

// Delay between a confirmed choice and the script's start. It only applies to the controller's own
// timer; an injected timer keeps its own interval.
constexpr int kScriptStartMs = 333;

// Fallback question for the prompter. It shows only the file's name, so "/x/a.fvrn" appears as
// "a.fvrn".
QString confirmationText(const QString& version, const QString& fileName)
{
    return QStringLiteral("Mettre à jour le firmware ?\nde: ") + version + QStringLiteral("\nvers: ") +
           QFileInfo(fileName).fileName() + QStringLiteral("\nvérifiez la compatibilité");
}

} // namespace

FirmwareController::FirmwareController(const Pages& forms, pages::CommandSender& sender,
                                       platform::Prompter* prompter, const platform::Clock& clock,
                                       const FirmwareContextSource& context,
                                       dialogs::TLayeredMessageDialog* confirmation, QTimer* timer1,
                                       QObject* parent)
    : QObject(parent), pages_(forms), confirmation_(confirmation), sender_(sender), prompter_(prompter),
      clock_(clock), context_(context)
{
    // Only the controller's own timer is made single-shot and connected to Timer1Timer here; an
    // injected timer is used as it is given.
    timer1_ = timer1 ? timer1 : &ownTimer1_;
    if (!timer1) {
        ownTimer1_.setSingleShot(true);
        ownTimer1_.setInterval(kScriptStartMs);
        connect(&ownTimer1_, &QTimer::timeout, this, &FirmwareController::Timer1Timer);
    }
    Ui::ReadersPanel& r = pages_.readers;
    Ui::MainWindowFrame& f = pages_.frame;
    connect(r.bFirmware, &QToolButton::clicked, this, &FirmwareController::bFirmwareClick);
    // A menu the button already has is kept.
    if (!r.bFirmware->menu())
        r.bFirmware->setMenu(f.pmFirmware);
    connect(f.actFirmwareLecteur, &QAction::triggered, this,
            [this] { FirmwareMenuClick(FirmwareTarget::Reader); });
    connect(f.actFirmwareAntenne, &QAction::triggered, this,
            [this] { FirmwareMenuClick(FirmwareTarget::Antenna); });
    // clicked is not emitted by setChecked, so only a user's click repaints the box.
    connect(r.cbBoucle, &QCheckBox::clicked, this, &FirmwareController::paintBoucle);
}

FirmwareController::~FirmwareController() = default;

void FirmwareController::paintBoucle(bool checked)
{
    QCheckBox* box = pages_.readers.cbBoucle;
    QPalette p = box->palette();
    p.setColor(QPalette::WindowText, checked ? QColor(0xFF, 0, 0) : QColor(Qt::black));
    box->setPalette(p);
}

// The layered dialog is preferred. Without it the prompter asks, and with neither the update is
// refused.
bool FirmwareController::ConfirmFirmwareUpdate(const QString& fileName, const QString& versionText)
{
    if (confirmation_)
        return dialogs::ConfirmFirmwareUpdate(*confirmation_, fileName, versionText);
    if (!prompter_)
        return false;
    return prompter_->confirm(QStringLiteral("*** Mise à jour du firmware ***"),
                              confirmationText(versionText, fileName));
}

// Ignored while an update runs or waits to start. The reader number changes only when positive:
// Antenna turns 5 into 133, Reader turns 133 into 1. Only the antenna case resynchronises before
// taking the button's path.
void FirmwareController::FirmwareMenuClick(FirmwareTarget target)
{
    if (script_ || timer1_->isActive())
        return;
    QSpinBox* number = pages_.readers.eNumLect;
    if (number->value() > 0) {
        number->setValue(FirmwareReaderNumber(number->value(), target));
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
    // Dispatch stays suspended only across the file dialog and the question; refusals are reported
    // after it is lifted.
    emit dispatchSuspended(true);
    std::optional<QString> chosen;
    if (prompter_)
        chosen = prompter_->openFile(QStringLiteral("Recherche du Firmware Orvan"), QString(),
                                     QStringLiteral("Firmware Orvan (*.fvrn)"));
    const FirmwareContext ctx = context_.firmwareContext();
    // A file that cannot be read as it stands is said, without the question.
    const QString refusal = chosen && !chosen->isEmpty() ? FirmwareFileRefusal(*chosen) : QString();
    // A missing file gives no refusal text but is not asked about either, so it ends silently, as
    // does a cancelled or empty choice.
    const bool exists = chosen && !chosen->isEmpty() && refusal.isEmpty() && QFileInfo::exists(*chosen);
    const bool confirmed = exists && ConfirmFirmwareUpdate(*chosen, ctx.versionText);
    emit dispatchSuspended(false);
    if (!refusal.isEmpty()) {
        emit debugLine(refusal);
        emit statusLine(refusal);
    }
    if (!confirmed)
        return;

    // The whole file is checked before the reader is touched.
    image_ = ReadFirmwareFile(*chosen, ctx.resynchroAuto);
    // On a bad image firmwareFile_ stays empty, so nothing is started and a stray timer tick does
    // nothing.
    if (!image_.ok) {
        emit debugLine(image_.refusal);
        emit statusLine(image_.refusal);
        return;
    }
    // Set only once the image is accepted; Timer1Timer and updateRunning take a non-empty path as
    // the mark of a pending update.
    firmwareFile_ = *chosen;
    emit idleRequested();
    emit statusLine(QStringLiteral("--Firmware"));
    emit debugLine(QString());
    emit debugLine(QString());
    emit debugLine(QStringLiteral("-******************* Firmware *******************"));
    emit debugLine(QStringLiteral("delay1:") + QString::number(ctx.wait1));
    emit debugLine(QStringLiteral("delay2:") + QString::number(ctx.wait2));
    emit debugLine(QStringLiteral("delay3:") + QString::number(ctx.wait3));
    // The four buttons stay disabled until transferEnded re-enables two of them.
    setButtons(false);
    emit readerChosen(pages_.readers.eNumLect->value());
    timer1_->start();
}

void FirmwareController::setButtons(bool enabled)
{
    const Ui::ReadersPanel& r = pages_.readers;
    for (QWidget* w : {static_cast<QWidget*>(r.bFirmware), static_cast<QWidget*>(r.bNum),
                       static_cast<QWidget*>(r.btnLEDs), static_cast<QWidget*>(r.bDetect)})
        w->setEnabled(enabled);
}

void FirmwareController::Timer1Timer()
{
    timer1_->stop();
    // A tick with a script running, or with no chosen file, is ignored.
    if (script_ || firmwareFile_.isEmpty())
        return;
    // Confirmed during another command's wait: the update starts once that
    // command has ended, not inside its wait.
    if (actions_ && actions_->busy()) {
        // The timer is restarted, so the start is retried one interval later for as long as the
        // console stays busy.
        timer1_->start();
        return;
    }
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
    // The timings come from timings_, and the reader and context values are read now, not at
    // confirmation.
    FirmwareScriptSettings s = timings_;
    s.readerNumber = pages_.readers.eNumLect->value();
    s.fileName = firmwareFile_;
    s.versionText = ctx.versionText;
    s.versionNumber = ctx.versionNumber;
    s.mini = ctx.mini;
    s.beeps = ctx.beeps;
    s.usbLink = ctx.usbLink;
    s.scanInterval = ctx.scanInterval;
    s.takeResynchronisation = ctx.takeResynchronisation;
    s.usbReaderPresent = ctx.usbReaderPresent;
    script_ = std::make_unique<FirmwareScript>(image_, s, clock_, static_cast<FirmwareScriptOutput&>(*this));
    sender_.run(*script_);
    const bool success = script_->state() == pages::Operation::State::Done;
    // Read before the script is destroyed on the next line.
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
    pages_.readers.bFirmware->setEnabled(true);
    pages_.readers.bDetect->setEnabled(true);
}

void FirmwareController::pause(std::chrono::milliseconds ms, const std::function<bool()>& over)
{
    (void)platform::PumpWait::wait(static_cast<int>(ms.count()), over);
}

bool FirmwareController::updateRunning() const
{
    // Timer1 also runs the window's start-up: only a chosen file makes it ours.
    return script_ || (timer1_->isActive() && !firmwareFile_.isEmpty());
}

void FirmwareController::setScriptProgress(int position, int maximum)
{
    QProgressBar* bar = pages_.readers.JvSpecialProgress1;
    // At least 1, so a zero or negative maximum still gives a bar with a range. For example, (3,
    // 0) shows 1 of 1.
    bar->setMaximum(qMax(1, maximum));
    bar->setValue(qBound(0, position, bar->maximum()));
}

void FirmwareController::setTransferProgress(int position, int maximum)
{
    QProgressBar* bar = pages_.readers.JvSpecialProgress2;
    // A non-positive maximum keeps the previous range, so (0, 0) only empties the bar.
    if (maximum > 0)
        bar->setMaximum(maximum);
    bar->setValue(qBound(0, position, bar->maximum()));
}

void FirmwareController::setDataText(const QString& text)
{
    pages_.debug.eData->setText(text);
}

} // namespace firmware
