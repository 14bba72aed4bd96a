/*
 * Drives a firmware update as a pages::Operation. next hands out the one step held in pending_,
 * and onResult routes each reply by phase_ to the handler of the current step. goScript queues a
 * step's first command and starts its timing. TimerCmdTimer moves step_ on, modulo SCRP_END, and
 * calls goScript again. Reaching SCRP_ARRET calls endScript, which may check the version, list the
 * reader once more and beep before closeScript ends the operation. Time comes from clock_:
 * stepStart_ and timeout_ judge expiry. Waits for a USB device or a listing pump events through
 * out_.pause, and end when phase_ becomes Over.
 */
#include "firmware/firmware_script.h"

#include "link/frame_codec.h"
#include "pages/reader_version.h"
#include "pages/version_read.h"
#include "platform/clock.h"

namespace firmware
{

namespace
{

using std::chrono::milliseconds;

constexpr quint8 kInsBootLoader = 0x35;
constexpr quint8 kInsListing = 0x54;
constexpr quint8 kInsSynchro = 0xE0;
constexpr quint8 kInsBeep = 0x37;
// The watchdog's first tick after each step started, then its period.
constexpr qint64 kWatchdogFirstMs = 5000;
constexpr qint64 kWatchdogPeriodMs = 1000;

QString boolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// The reader is left unset, so command fills in the configured one.
pages::CommandBody body(quint8 ins, quint8 p2 = 0)
{
    pages::CommandBody c;
    c.ins = ins;
    c.p2 = p2;
    return c;
}

} // namespace

QString FirmwareSuccessStatus()
{
    return QStringLiteral("-Firmware lecteur mis à jour avec succès.");
}
QString NoMoreAnswerStatus()
{
    return QStringLiteral("* plus de réponse du lecteur *");
}
QString ReaderInBootLoaderText()
{
    return QStringLiteral("Mise à jour interrompue, le lecteur est resté en mode bootloader");
}
QString UpdateRunningText()
{
    return QStringLiteral("Mise à jour en cours...");
}
QString UpdateRefusalLine(const QString& what)
{
    return QLatin1Char('-') + what + QStringLiteral(" refusé: ") + UpdateRunningText();
}
QString FileFormatErrorText()
{
    return QStringLiteral("Erreur format fichier");
}

FirmwareScript::FirmwareScript(FirmwareImage image, FirmwareScriptSettings settings,
                               const platform::Clock& clock, FirmwareScriptOutput& output)
    : image_(std::move(image)), s_(std::move(settings)), clock_(clock), out_(output)
{
}

QString FirmwareScript::position() const
{
    return ScriptStateName(state_) + QLatin1Char('/') + ScriptStepName(static_cast<TScriptStep>(step_));
}

pages::OperationStep FirmwareScript::command(pages::CommandBody c) const
{
    pages::OperationStep step;
    // A body with no reader set takes the configured reader number.
    if (!c.reader)
        c.reader = static_cast<quint8>(s_.readerNumber);
    step.command = std::move(c);
    return step;
}

// The first call sets everything up and lets goScript queue the first step. Each call returns the
// queued step at most once and clears it.
std::optional<pages::OperationStep> FirmwareScript::next()
{
    if (phase_ == Phase::Start) {
        start();
        out_.resetConfigView();
        out_.showStatus(QString());
        out_.showStatus(QStringLiteral("Mise à jour du firmware 1 - recherche d'opération..."));
        out_.logDebug(QString());
        out_.logDebug(QStringLiteral("-MISE A JOUR DU FIRMWARE 1"));
        firmwareSent_ = false;
        // A reader already in its boot loader goes straight to the sending.
        step_ = s_.versionText.contains(QLatin1String("boot"), Qt::CaseInsensitive) ? SCRP_ENVOI : SCRP_BTL;
        inBootLoader_ = step_ == SCRP_ENVOI;
        progress_ = 0;
        progressMax_ = 8 - step_;
        out_.setScriptProgress(progress_, progressMax_);
        state_ = SCR_ACK;
        // With a refused image, step_ becomes SCRP_ARRET, so goScript goes straight to endScript,
        // which fails because nothing was sent.
        if (!image_.ok) {
            // Never sent: a refused file ends the script before the reader is touched.
            const QString why = image_.refusal.isEmpty() ? FileFormatErrorText() : image_.refusal;
            out_.logDebug(why);
            out_.showStatus(why);
            step_ = SCRP_ARRET;
        }
        goScript();
    }
    std::optional<pages::OperationStep> step = std::move(pending_);
    pending_.reset();
    return step;
}

// Clears the step's flags and queues its first command. SCRP_ENVOI returns early, so no step
// timing or progress tick starts while records go; afterTransfer starts them.
void FirmwareScript::goScript()
{
    out_.logDebug(QStringLiteral(">GoScript ") + position());
    goScriptOpen_ = true;
    timerScan_ = false;
    if (step_ == SCRP_ARRET) {
        endScript();
        return;
    }
    state_ = SCR_WAITING;
    replyOk_ = false;
    watchdog_ = false;
    switch (step_) {
    case SCRP_BTL:
        out_.logDebug(QStringLiteral("-script:SCRP_BTL"));
        timeout_ = s_.stepTimeout;
        phase_ = Phase::BootLoader;
        usbBack_ = false;
        pending_ = command(body(kInsBootLoader));
        break;
    case SCRP_LISTAGE:
        out_.logDebug(QStringLiteral("-script:SCRP_LISTAGE"));
        timeout_ = s_.stepTimeout;
        out_.setListingCheck(false);
        startListing(s_.scanInterval);
        break;
    case SCRP_SYNCHRO:
        out_.logDebug(QStringLiteral("-script:SCRP_SYNCHRO"));
        timeout_ = s_.stepTimeout;
        phase_ = Phase::Synchro;
        pending_ = command(body(kInsSynchro));
        break;
    case SCRP_ENVOI:
        out_.logDebug(QStringLiteral("-script:SCRP_ENVOI-PrepareFVRN"));
        // No time-out is judged while the records go: each waits for its reply.
        out_.showStatus(QStringLiteral("Préparation du firmware \"") + s_.fileName + QStringLiteral("\"..."));
        out_.logDebug(QStringLiteral("-size:") + QString::number(image_.size));
        out_.setTransferProgress(0, static_cast<int>(image_.size));
        out_.showStatus(QStringLiteral("Préparation du firmware terminé."));
        out_.logDebug(QStringLiteral("-script:SCRP_ENVOI-SendFVRN"));
        out_.setTransferProgress(0, 0);
        out_.showStatus(QStringLiteral("Envoi du firmware en cours, ne pas débrancher le lecteur..."));
        out_.logDebug(QStringLiteral(" timercmd ") + QString::number(watchdogInterval_));
        phase_ = Phase::Sending;
        record_ = 0;
        sentBytes_ = 0;
        usbBack_ = false;
        watchdog_ = true; // restarted as the records go
        pending_ = recordStep();
        return; // the step's start is taken once the records are sent
    case SCRP_REBOOT:
        out_.logDebug(QStringLiteral("-script:SCRP_SYNCHRO"));
        timeout_ = s_.stepTimeout;
        startListing(s_.rebootRescan);
        break;
    default:
        break;
    }
    // Other phases close the GoScript log bracket when their reply arrives.
    stepStarted();
    if (phase_ == Phase::Listing)
        closeGoScript(); // the listings run from the rescan timer, after GoScript
}

void FirmwareScript::stepStarted()
{
    // Moved forward by tickDelay_, so a command that waits for the watchdog's tick has its
    // time-out counted from when it actually goes.
    stepStart_ = clock_.nowMs() + tickDelay_.count();
    watchdogInterval_ = kWatchdogFirstMs;
    watchdog_ = true;
    out_.setScriptProgress(++progress_, progressMax_);
}

void FirmwareScript::closeGoScript()
{
    if (!goScriptOpen_)
        return;
    goScriptOpen_ = false;
    out_.logDebug(QStringLiteral("TimerScan:") + boolText(timerScan_));
    out_.logDebug(QStringLiteral("<GoScript ") + position());
}

void FirmwareScript::startListing(milliseconds firstPause)
{
    phase_ = Phase::Listing;
    timerScan_ = true;
    pages::CommandBody c = body(kInsListing);
    c.reader = 0;
    pending_ = command(c);
    pending_->pauseBefore = firstPause;
}

bool FirmwareScript::expired() const
{
    // The step's start can lie in the future, giving a negative elapsed time, which never counts
    // as expired.
    return clock_.nowMs() - stepStart_ >= timeout_.count();
}

// Time left until the next watchdog tick. Elapsed 3200 gives 1800, elapsed 6300 gives 700, and
// elapsed exactly 5000 or 6000 gives a full 1000, never 0.
milliseconds FirmwareScript::untilWatchdogTick() const
{
    const qint64 elapsed = clock_.nowMs() - stepStart_;
    if (elapsed < kWatchdogFirstMs)
        return milliseconds(kWatchdogFirstMs - elapsed);
    return milliseconds(kWatchdogPeriodMs - (elapsed - kWatchdogFirstMs) % kWatchdogPeriodMs);
}

void FirmwareScript::TimerCmdTimer(const QString& verdict)
{
    out_.logDebug(QStringLiteral(">TimerCmd ") + position());
    watchdogInterval_ = kWatchdogPeriodMs;
    watchdog_ = false; // the tick disarms it; the next step arms it again
    if (!verdict.isEmpty()) {
        out_.logDebug(verdict);
        // With a verdict, the increment below lands on step 0.
        step_ = -1;
        state_ = SCR_ACK;
    }
    step_ = (step_ + 1) % SCRP_END;
    out_.logDebug(QStringLiteral("-script:etape suivante (") +
                  ScriptStepName(static_cast<TScriptStep>(step_)) + QLatin1Char(')'));
    goScript();
    out_.logDebug(QStringLiteral("<TimerCmd ") + position());
}

void FirmwareScript::acknowledged()
{
    closeGoScript();
    state_ = SCR_ACK;
    // The step moves on at the watchdog's next tick.
    // The tick runs now; what it starts waits for the tick's time.
    tickDelay_ = s_.watchdogPauses ? untilWatchdogTick() : milliseconds(0);
    TimerCmdTimer(QString());
    if (pending_)
        pending_->pauseBefore += tickDelay_;
    tickDelay_ = milliseconds(0);
}

// A failure goes through TimerCmdTimer with a verdict, so the script restarts from step 0 instead
// of moving on.
void FirmwareScript::stepFailed()
{
    closeGoScript();
    lastError_ = QStringLiteral("-Erreur pendant le script");
    TimerCmdTimer(lastError_);
}

void FirmwareScript::timedOut()
{
    closeGoScript();
    watchdog_ = false;
    out_.logDebug(QStringLiteral(">TimerCmd ") + position());
    out_.logDebug(QStringLiteral("-Pas de réponse en script (") + QString::number(timeout_.count()) +
                  QLatin1Char(')'));
    // A time-out always ends the script as failed, whatever came before it.
    replyOk_ = false;
    step_ = -1;
    state_ = SCR_ACK;
    out_.setScriptProgress(0, progressMax_);
    out_.setTransferProgress(0, 0);
    out_.showStatus(NoMoreAnswerStatus());
    lastError_ = NoMoreAnswerStatus();
    step_ = SCRP_ARRET;
    out_.logDebug(QStringLiteral("-script:etape suivante (SCRP_ARRET)"));
    goScript();
    out_.logDebug(QStringLiteral("<TimerCmd ") + position());
}

// Shows the record in the data field or the status line and builds its command; record_ must index
// an existing record.
pages::OperationStep FirmwareScript::recordStep()
{
    const FirmwareRecord& r = image_.records.at(record_);
    switch (r.kind) {
    case FirmwareRecord::Kind::Block:
        out_.setDataText(BytesToColonHex(r.data));
        break;
    case FirmwareRecord::Kind::Activation:
        out_.setDataText(BytesToColonHex(r.data));
        out_.showStatus(QStringLiteral("Activation du nouveau firmware"));
        break;
    case FirmwareRecord::Kind::Reboot:
        out_.logDebug(QStringLiteral("-send reboot (") + QString::number(clock_.nowMs()) + QLatin1Char(')'));
        out_.showStatus(QStringLiteral("Redémarrage du lecteur..."));
        break;
    }
    return command(RecordCommand(r));
}

void FirmwareScript::recordSent(const pages::CommandResult& result)
{
    const FirmwareRecord& r = image_.records.at(record_);
    // A reboot's failed reply is not an error: the sending goes on, and only replyOk_ remembers
    // it.
    replyOk_ = result.ok;
    if (r.kind == FirmwareRecord::Kind::Activation && result.ok)
        activated_ = true;
    if (r.kind == FirmwareRecord::Kind::Reboot && result.ok)
        inBootLoader_ = false;
    if (r.kind != FirmwareRecord::Kind::Reboot && !result.ok) {
        out_.showStatus(QStringLiteral("Erreur lors de la programmation"));
        const QString which =
            r.kind == FirmwareRecord::Kind::Block ? QStringLiteral("L") : QStringLiteral("A");
        lastError_ = QStringLiteral("-send fvrn error (") + which + QStringLiteral("): ") +
                     CouplerStatusText(static_cast<quint8>(result.status));
        out_.logDebug(lastError_);
        afterTransfer();
        return;
    }
    // Counts the marker and length bytes as well, as laid out in the file: a 3-byte block adds 5,
    // and a reboot adds 2.
    sentBytes_ += 2 + r.data.size();
    out_.setTransferProgress(static_cast<int>(sentBytes_), static_cast<int>(image_.size));
    if (++record_ < image_.records.size()) {
        pending_ = recordStep();
        return;
    }
    out_.logDebug(QStringLiteral("Fin émission firmware"));
    out_.showStatus(QStringLiteral("Fin émission firmware"));
    out_.setScriptProgress(0, progressMax_);
    out_.setTransferProgress(0, 0);
    firmwareSent_ = true;
    afterTransfer();
}

void FirmwareScript::afterTransfer()
{
    out_.setTransferProgress(0, 0);
    out_.logDebug(QStringLiteral(" (") + position() + QLatin1Char(')'));
    step_ = SCRP_REBOOT;
    timeout_ = s_.stepTimeout;
    // Without a USB link, or for reader 129, the reader is found by listing. Otherwise the USB
    // device must come back first.
    const bool rescan = !s_.usbLink || s_.readerNumber == 129;
    if (rescan) {
        out_.logDebug(QStringLiteral("- hid autoscan activated -1"));
        startListing(s_.rebootRescan);
    }
    stepStarted();
    out_.transferEnded();
    closeGoScript();
    // A USB reader is looked for once its device is back.
    if (!rescan)
        awaitUsbReturn();
}

// Blocks while pumping events, each pause lasting the rest of the step's time. It ends when the
// device is back, when phase_ changes (as cancel does), or on expiry, which counts as a time-out.
void FirmwareScript::awaitUsbReturn()
{
    phase_ = Phase::UsbReturn;
    const auto over = [this] { return usbBack_ || phase_ != Phase::UsbReturn; };
    while (!over() && !expired())
        out_.pause(milliseconds(stepStart_ + timeout_.count() - clock_.nowMs()), over);
    if (phase_ != Phase::UsbReturn)
        return; // ended meanwhile
    if (!usbBack_) {
        timedOut();
        return;
    }
    usbBack_ = false;
    startListing(s_.rescanInterval);
}

void FirmwareScript::onResult(const pages::CommandResult& result)
{
    switch (phase_) {
    case Phase::BootLoader:
        if (result.ok) {
            replyOk_ = true;
            inBootLoader_ = true;
            timerScan_ = true; // the boot loader's reply starts the rescan
            acknowledged();
        } else if (result.replied()) {
            stepFailed(); // refused: the reader stays in its application
        } else {
            // No answer: the step waits until its time-out, the reader may
            // have left for its boot loader without a word. A USB reader's
            // device coming back starts the rescan.
            inBootLoader_ = true;
            closeGoScript();
            awaitUsbReturn();
        }
        break;
    case Phase::Listing:
        if (result.ok) {
            replyOk_ = true;
            acknowledged();
        } else if (expired()) {
            timedOut();
        } else {
            // A failed listing is retried after rescanInterval; stepStart_ is left alone, so the
            // step's time-out still counts from its start.
            startListing(s_.rescanInterval);
        }
        break;
    case Phase::Synchro:
        closeGoScript();
        replyOk_ = result.ok;
        if (result.ok) {
            acknowledged();
        } else if (readerReturned_) {
            readerReturned_ = false;
            step_ = SCRP_LISTAGE;
            startListing(s_.rescanInterval);
        } else if (s_.takeResynchronisation && s_.takeResynchronisation() &&
                   clock_.nowMs() + s_.resynchDelay.count() < stepStart_ + kWatchdogFirstMs) {
            // The reader refused the session: E0 again once the resynchronisation
            // timer has run, while the watchdog has not judged the step yet.
            pending_ = command(body(kInsSynchro));
            pending_->pauseBefore = s_.resynchDelay;
        } else {
            stepFailed();
        }
        break;
    case Phase::Sending:
        recordSent(result);
        break;
    case Phase::VersionCheck:
        versionChecked(result);
        break;
    case Phase::FinalListing:
        afterFinalListing();
        break;
    case Phase::Beeps:
        beep();
        break;
    case Phase::Start:
    case Phase::UsbReturn:
    case Phase::Over:
        break;
    }
}

// The final listing's reply is not checked. Two beeps are queued when enabled, then the script
// closes as a success.
void FirmwareScript::afterFinalListing()
{
    out_.showFreshFirmwareDefaults();
    if (!s_.mini && s_.versionNumber <= 499)
        out_.showStatus(QStringLiteral("Q6 : Reprogrammer les reglages lecteur"));
    beepsLeft_ = s_.beeps ? 2 : 0;
    beep();
}

// Each beep's reply calls beep again through Phase::Beeps. With two beeps, the third call closes
// the script.
void FirmwareScript::beep()
{
    if (beepsLeft_ > 0) {
        --beepsLeft_;
        phase_ = Phase::Beeps;
        pending_ = command(body(kInsBeep, 1));
        return;
    }
    closeScript(true);
}

void FirmwareScript::endScript()
{
    out_.logDebug(QStringLiteral("-Script terminé, updated:") + boolText(firmwareSent_) +
                  QStringLiteral("/ack:") + boolText(replyOk_));
    state_ = SCR_WAITING;
    // Success needs the firmware fully sent and the last reply accepted.
    if (!(firmwareSent_ && replyOk_)) {
        closeScript(false);
        return;
    }
    // Without an acknowledged activation and reboot the reader found again
    // may still run its boot loader: its version says so.
    if (!activated_ || inBootLoader_) {
        phase_ = Phase::VersionCheck;
        pending_ = command(pages::PageReadCommand(0));
        return;
    }
    reportUpdated();
}

void FirmwareScript::versionChecked(const pages::CommandResult& result)
{
    const QString version = QString::fromLatin1(result.data);
    out_.logDebug(QStringLiteral("-version lecteur : ") + version);
    // A failed read counts as still being in the boot loader.
    if (!result.ok || pages::IsBootLoaderVersion(version)) {
        inBootLoader_ = true;
        lastError_ = ReaderInBootLoaderText();
        out_.logDebug(QStringLiteral("-Firmware non activé"));
        closeScript(false);
        return;
    }
    inBootLoader_ = false;
    reportUpdated();
}

void FirmwareScript::reportUpdated()
{
    out_.logDebug(QStringLiteral("-Firmware ok"));
    out_.showStatus(FirmwareSuccessStatus());
    // Returns when a listing is queued or the script was closed meanwhile. If the wait ran out, it
    // goes on without a listing.
    if (WaitAndListReader() || phase_ == Phase::Over)
        return;
    afterFinalListing();
}

bool FirmwareScript::WaitAndListReader()
{
    const qint64 start = clock_.nowMs();
    const auto over = [this] { return phase_ == Phase::Over; };
    // Without a USB link the listing is queued at once. Otherwise presence is polled, pausing
    // listWaitPause each time, until listWait has passed.
    while (clock_.nowMs() - start < s_.listWait.count()) {
        if (!s_.usbLink || (s_.usbReaderPresent && s_.usbReaderPresent())) {
            // The reader is listed once more, as the one in use.
            phase_ = Phase::FinalListing;
            out_.setListingCheck(true);
            pages::CommandBody c = body(kInsListing);
            c.reader = 0;
            pending_ = command(c);
            return true;
        }
        out_.showStatus(QStringLiteral("veuillez patienter.."));
        out_.logDebug(QStringLiteral("delay2000"));
        out_.pause(s_.listWaitPause, over);
        if (over())
            return false;
    }
    return false;
}

void FirmwareScript::closeScript(bool success)
{
    state_ = SCR_OFF;
    // Over makes later replies do nothing and cancel a no-op, and ends the pump loops through
    // their over tests.
    phase_ = Phase::Over;
    pending_.reset();
    if (watchdog_) {
        watchdog_ = false;
        out_.logDebug(QStringLiteral("-** arret timer **"));
    }
    out_.setScriptProgress(0, progressMax_);
    out_.showStatus(QStringLiteral("Opérations terminées."));
    out_.showStatus(QStringLiteral("Fin de script."));
    closeGoScript();
    if (success)
        finish();
    else
        fail(lastError_.isEmpty() ? QStringLiteral("-Script terminé, updated:") + boolText(firmwareSent_)
                                  : lastError_);
}

void FirmwareScript::usbReaderReturned()
{
    usbBack_ = true;
    // readerReturned_ is set only during the synchronisation; usbBack_ serves awaitUsbReturn in
    // any phase.
    if (phase_ == Phase::Synchro)
        readerReturned_ = true;
}

void FirmwareScript::cancel()
{
    if (phase_ == Phase::Over)
        return;
    lastError_ = QStringLiteral("-Erreur pendant le script");
    replyOk_ = false;
    // With firmwareSent_ false, endScript always closes the script as failed.
    firmwareSent_ = false;
    step_ = SCRP_ARRET;
    state_ = SCR_ACK;
    pending_.reset();
    out_.logDebug(QStringLiteral(">GoScript ") + position());
    goScriptOpen_ = true;
    endScript();
}

} // namespace firmware
