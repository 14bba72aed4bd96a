// Reader configuration writes and the reader's one-shot commands: the
// configuration sequence, centres, LEDs, renumbering, beeps, door strike,
// reboot, boot loader, synchronisation and the presets.
#include "versionconfig/version_config_controller.h"

#include "console/reply_dispatcher.h"
#include "pages/centre_list.h"
#include "pages/jobs.h"
#include "pages/renumbering.h"
#include "platform/prompter.h"
#include "runner/command_runner.h"
#include "ui_config2_page.h"
#include "ui_config_network_page.h"
#include "ui_debug_page.h"
#include "ui_options_page.h"
#include "ui_readers_panel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>

namespace
{

pages::StrikeOption strikeOption(const QGroupBox* group)
{
    for (const QRadioButton* b : group->findChildren<QRadioButton*>()) {
        if (!b->isChecked())
            continue;
        bool ok = false;
        // section(-1) keeps the text after the last underscore, so a name with no underscore is
        // read whole and counts only if it is itself a number from 0 to 5.
        const int index = b->objectName().section(QLatin1Char('_'), -1).toInt(&ok);
        if (ok && index >= 0 && index <= 5)
            return static_cast<pages::StrikeOption>(index);
    }
    // Reached when no button is checked, or when the checked button's name suffix is not a number
    // from 0 to 5; no strike option is chosen then.
    return pages::StrikeOption::None;
}

// Advances the bar by one, clamped at its maximum, so a sequence with more steps than the bar's
// range just stays full instead of overflowing it.
void stepProgress(QProgressBar* bar)
{
    bar->setValue(std::min(bar->value() + 1, bar->maximum()));
}

} // namespace

// Converts the current box states into the configuration value and shows its text in eDataCfg, so
// the field follows the checkboxes without writing anything to the reader.
void VersionConfigController::ConfigChecksToValue()
{
    const pages::ConfigValue value = pages::ConfigChecksToValue(ConfigDisplay());
    pages_.configNetwork.eDataCfg->setText(value.text());
    window_.logDebug(QStringLiteral("->cfg=") + pages_.configNetwork.eDataCfg->text());
}

// Full configuration write: it checks that the page is idle, optionally corrects the strike times,
// plans the write and shows the planned view, runs each planned step, writes the centre list and
// finally re-reads the version so the page shows what the reader now holds.
void VersionConfigController::bWriteCfgClick()
{
    // refusedWhileBusy reports its refusal, but a running operation makes the method return
    // silently.
    if (refusedWhileBusy(QStringLiteral("écriture config")) || window_.operationRunning())
        return;
    // The scope lives until the method returns, so the writes, the centre list and the closing
    // version read all happen inside it.
    const OperationScope operation(window_);
    window_.skinOff();
    pages::ConfigView view = ConfigDisplay();
    // Correction needs a prompter and the user's yes; otherwise the uncorrected times go to the
    // planner, which may reject them below.
    if (pages::StrikeTimesNeedCorrection(view.strike1, view.strike2) && prompter_ &&
        prompter_->confirm(title(), pages::StrikeCorrectionQuestion(view.strike1, view.strike2))) {
        view = pages::CorrectStrikeTimes(view);
        ShowConfigDisplay(view);
    }
    const auto plan = pages::PlanConfigWrite(view, pages_.configNetwork.eLeds->text(), VersionNumber);
    // An empty plan means the strike times cannot be written: nothing is sent and the write button
    // was not yet disabled.
    if (!plan) {
        window_.showStatus(QStringLiteral("Erreur : temps de gache"));
        window_.logDebug(QStringLiteral("-write cfg: temps de gache non valide"));
        return;
    }
    pages::ConfigView shown = plan->view;
    // Keeps the LED box as the user left it, so it is cleared only by the step flagged
    // uncheckLedsAfter, once the LEDs have actually been written.
    shown.writeLeds = view.writeLeds; // unchecked once the LEDs are written
    ShowConfigDisplay(shown);
    pages_.configNetwork.eDataCfg->setText(plan->value.text());
    showLines(plan->lines);

    pages_.readers.JvSpecialProgress2->setValue(0);
    pages_.readers.JvSpecialProgress2->setMaximum(pages::kConfigWriteProgressMax);
    pages_.configNetwork.bWriteCfg->setEnabled(false);
    // The guard re-enables the button on any exit from here on; the explicit re-enable further
    // down does it before the version read starts.
    const auto enable = qScopeGuard([this] { pages_.configNetwork.bWriteCfg->setEnabled(true); });

    // Each write's status and debug line before it goes; "Erreur" after a
    // bad reply, and the sequence goes on.
    class ConfigWrites final : public pages::WriteStepsJob
    {
    public:
        ConfigWrites(VersionConfigController& c, QList<pages::WriteStep> steps)
            : WriteStepsJob(std::move(steps)), c_(c)
        {
        }

    private:
        void stepStarting(const pages::WriteStep& step) override
        {
            c_.window_.showStatus(step.status);
            c_.window_.logDebug(step.debug);
            stepProgress(c_.pages_.readers.JvSpecialProgress2);
        }
        void stepDone(const pages::WriteStep& step, const pages::CommandResult& result) override
        {
            // Only the step marked uncheckLedsAfter clears the LED box, and it does so whether or
            // not that write succeeded.
            if (step.uncheckLedsAfter)
                c_.pages_.configNetwork.cbCfgL->setChecked(false);
            if (!result.ok)
                c_.window_.showStatus(pages::WriteFailedStatus());
        }
        VersionConfigController& c_;
    } writes(*this, plan->steps);
    // The centre list is written after every planned step has run; its result is not used here
    // because WriteCentreList shows its own failure status.
    runner_.run(writes);
    (void)WriteCentreList(false);
    // The bar is emptied before the version read, which uses the other progress bar.
    pages_.readers.JvSpecialProgress2->setValue(0);
    pages_.configNetwork.bWriteCfg->setEnabled(true);
    bVersionClick();
}

// Writes the centre list. With clear set, it plans from empty text and empties the memo; otherwise
// it plans from the memo. Returns false if the plan is refused or the replies do not pass the
// plan's check.
bool VersionConfigController::WriteCentreList(bool clear)
{
    pages_.debug.eData->clear();
    const pages::CentreListPlan plan =
        pages::WriteCentreList(clear ? QString() : pages_.config2.mCentres->toPlainText(), clear);
    // The memo is rewritten only when clearing or when the planned text differs from what is
    // shown, so an unchanged list leaves the editor untouched.
    if (clear || plan.memoText != pages_.config2.mCentres->toPlainText())
        pages_.config2.mCentres->setPlainText(plan.memoText);
    showLines(plan.lines);
    // A refused plan sends nothing; its lines have already explained why.
    if (plan.refused)
        return false;
    class CentreWrites final : public pages::WriteStepsJob
    {
    public:
        CentreWrites(VersionConfigController& c, QList<pages::WriteStep> steps)
            : WriteStepsJob(std::move(steps)), c_(c)
        {
        }

    private:
        void stepStarting(const pages::WriteStep& step) override
        {
            stepProgress(c_.pages_.readers.JvSpecialProgress2);
            c_.window_.showStatus(step.status);
        }
        VersionConfigController& c_;
    } writes(*this, plan.steps);
    // Read before run, because running the steps changes the runner's reply state; the plan judges
    // the new replies together with this earlier outcome.
    const bool previousOk = runner_.replyOk();
    runner_.run(writes);
    const bool ok = plan.result(writes.replies(), previousOk);
    if (!ok)
        window_.showStatus(pages::WriteFailedStatus());
    return ok;
}

// Writes only the centre list, without the rest of the configuration, then re-reads the version so
// the page shows what the reader now holds.
void VersionConfigController::bWriteCfg3Click()
{
    if (refusedWhileBusy(QStringLiteral("écriture centres")))
        return;
    pages_.config2.bWriteCfg3->setEnabled(false);
    const auto enable = qScopeGuard([this] { pages_.config2.bWriteCfg3->setEnabled(true); });
    (void)WriteCentreList(false);
    bVersionClick();
}

// Sends an empty centre list and empties the memo, then re-reads the version.
void VersionConfigController::bRazCentresClick()
{
    if (refusedWhileBusy(QStringLiteral("RAZ centres")))
        return;
    pages_.config2.bRazCentres->setEnabled(false);
    const auto enable = qScopeGuard([this] { pages_.config2.bRazCentres->setEnabled(true); });
    window_.logDebug(QStringLiteral("-init centers"));
    (void)WriteCentreList(true);
    bVersionClick();
}

// Asks for the RGB LED values, pre-filled with the eLeds text in upper case, and sends them as a
// single write.
void VersionConfigController::btnLEDsClick()
{
    if (refusedWhileBusy(QStringLiteral("LEDs")))
        return;
    pages_.readers.btnLEDs->setEnabled(false);
    const auto enable = qScopeGuard([this] { pages_.readers.btnLEDs->setEnabled(true); });
    window_.showStatus(QStringLiteral("Ecriture de la configuration du lecteur (2)"));
    const auto answer =
        prompter_ ? prompter_->input(QStringLiteral("Configuration des LED RGB"), QStringLiteral("valeurs:"),
                                     pages_.configNetwork.eLeds->text().toUpper())
                  : std::nullopt;
    // A cancelled dialog, or no prompter, sends nothing, but the status line above stays shown.
    if (!answer)
        return;
    const pages::CommandBody command = pages::LedWriteCommand(*answer);
    window_.logDebug(QStringLiteral("-write cfg:\"") + command.dataText() + QLatin1Char('"'));
    sendBody(command);
    // The LED box is cleared once the command is sent, whatever the reply.
    pages_.configNetwork.cbCfgL->setChecked(false);
}

// Renumbers the reader: it asks for and checks the new number, shows a card-wait dialog while the
// renumber job runs, then reports the outcome and rediscovers the readers.
void VersionConfigController::bNumClick()
{
    // The prompter is required here, which is why the later message calls need no null check.
    if (refusedWhileBusy(QStringLiteral("numéroter")) || window_.operationRunning() || !prompter_)
        return;
    const auto answer = prompter_->input(QStringLiteral("Numérotation"), QStringLiteral("Nouveau numéro:"),
                                         QString::number(window_.readerNumber()));
    if (!answer)
        return;
    const auto number = pages::ParseNewReaderNumber(*answer);
    if (!number) {
        window_.showStatus(pages::InvalidReaderNumberStatus());
        return;
    }
    pages_.readers.bNum->setEnabled(false);
    // The guard rediscovers the readers on every exit after this point, including a cancel or when
    // no card arrives.
    const auto closing = qScopeGuard([this] {
        window_.detectReaders();
        pages_.readers.bNum->setEnabled(true);
    });
    const OperationScope operation(window_); // ends before the closing discovery
    ResetConfigView();

    QProgressDialog wait(pages::CardWaitText(), QStringLiteral("Annuler"), 0, pages::kCardWaitMaximum,
                         &mainWindow_);
    wait.setObjectName(QStringLiteral("dlgCardWait"));
    wait.setWindowTitle(pages::CardWaitCaption());
    wait.setMinimumDuration(0);
    // With auto reset and auto close off, the dialog stays open when the value reaches the
    // maximum; only the code below closes it.
    wait.setAutoReset(false);
    wait.setAutoClose(false);
    QTimer steps;
    steps.setInterval(pages::kCardWaitStepMs);
    connect(&steps, &QTimer::timeout, &wait,
            [&wait] { wait.setValue((wait.value() + 1) % (wait.maximum() + 1)); });
    wait.show();
    steps.start();

    // The card wait closes as soon as a card is there.
    class Renumber final : public pages::RenumberJob
    {
    public:
        Renumber(quint8 number, QProgressDialog& wait, QTimer& steps)
            : RenumberJob(number), wait_(wait), steps_(steps)
        {
            // Cancel is wired both here and by polling in next(), so a cancel is seen before the
            // job takes its next step.
            QObject::connect(&wait_, &QProgressDialog::canceled, &wait_, [this] { cancel(); });
        }

        std::optional<pages::OperationStep> next() override
        {
            if (wait_.wasCanceled())
                cancel();
            return RenumberJob::next();
        }

    private:
        // Cancel is disconnected before the dialog closes, because closing a QProgressDialog emits
        // canceled, which would otherwise cancel the job just as the card arrives.
        void cardArrived() override
        {
            QObject::disconnect(&wait_, &QProgressDialog::canceled, nullptr, nullptr);
            steps_.stop();
            wait_.close();
        }
        QProgressDialog& wait_;
        QTimer& steps_;
    } job(*number, wait, steps);
    runner_.run(job);
    // The same teardown runs again here, for the case where the job ended without a card arriving.
    QObject::disconnect(&wait, &QProgressDialog::canceled, nullptr, nullptr);
    steps.stop();
    wait.close();
    // With no card, nothing is reported; the guard still rediscovers the readers.
    if (!job.cardFound())
        return;

    // Only the Done state counts as success; any other end state shows the error message and
    // status.
    if (job.state() == pages::Operation::State::Done) {
        prompter_->message(title(), pages::RenumberedMessage());
        window_.showStatus(pages::RenumberedMessage());
    } else {
        prompter_->message(title(), pages::RenumberFailedMessage(), platform::Prompter::Icon::Error);
        window_.showStatus(pages::RenumberFailedStatus());
    }
}

// Sends count beeps only when the beep option is checked. If the runner is busy, it waits once
// (pause 150) and gives up quietly if the runner is still busy.
void VersionConfigController::SendBips(int count)
{
    if (!pages_.options.cbBip->isChecked())
        return;
    if (busy()) {
        runner_.pause(150);
        if (busy())
            return;
    }
    if (!window_.openReaderLink())
        return;
    // The count is narrowed to quint8, so values above 255 wrap.
    sendBody(pages::BeepCommand(static_cast<quint8>(count)));
}

void VersionConfigController::bBipsClick()
{
    pages_.options.bBips->setEnabled(false);
    const auto enable = qScopeGuard([this] { pages_.options.bBips->setEnabled(true); });
    // Still subject to the beep option checked in SendBips, so the button does nothing when that
    // box is off.
    SendBips(2);
}

// Works the door strike: it opens the link, shows the status, waits the configured delay, then
// sends the strike command built from the option, the time and the multiplier radio.
void VersionConfigController::bGacheClick()
{
    if (refusedWhileBusy(QStringLiteral("Gache")))
        return;
    if (!window_.openReaderLink())
        return;
    pages_.options.bGache->setEnabled(false);
    const auto enable = qScopeGuard([this] { pages_.options.bGache->setEnabled(true); });
    const pages::StrikeOption option = strikeOption(pages_.options.rgGache);
    window_.showStatus(pages::DoorStrikeStatus(pages_.options.JvSpinGache->text(), option));
    // The delay runs before the time is checked, so an invalid time is reported only after the
    // wait and nothing is sent.
    runner_.pause(pages_.options.jvSpinDelaigache->value());
    const auto command = pages::DoorStrikeCommand(option, pages_.options.JvSpinGache->value(),
                                                  pages_.options.rgGacheMul_1->isChecked());
    if (!command) {
        window_.logDebug(QStringLiteral("-gache: temps non valide ") + pages_.options.JvSpinGache->text());
        return;
    }
    sendBody(*command);
}

// Sends reboot without checking the reply, then rescans, passing on whether synchronisation is
// checked.
void VersionConfigController::RebootClick()
{
    if (refusedWhileBusy(QStringLiteral("reboot")))
        return;
    window_.logDebug(QStringLiteral("reboot lecteur"));
    sendBody(pages::RebootCommand());
    window_.rescanAfterReboot(pages_.debug.cbSynchro->isChecked());
}

// Only sends the command; unlike reboot, no rescan follows.
void VersionConfigController::BootLoaderClick()
{
    if (refusedWhileBusy(QStringLiteral("bootloader")))
        return;
    window_.logDebug(QStringLiteral("lecteur en bootloader"));
    sendBody(pages::BootLoaderCommand());
}

// Has no busy check of its own; wire routes it through the user-command wrapper.
void VersionConfigController::bSynchroClick()
{
    pages_.readers.bSynchro->setEnabled(false);
    const auto enable = qScopeGuard([this] { pages_.readers.bSynchro->setEnabled(true); });
    window_.showStatus(QStringLiteral("synchronisation"));
    window_.synchronise(window_.readerNumber());
}

// The view is reset first, so a preset always starts from the reset display rather than from the
// user's ticks.
void VersionConfigController::PresetClick(pages::Preset preset)
{
    ResetConfigView();
    const pages::PresetResult r = pages::ApplyPreset(preset, ConfigDisplay(), VersionNumber);
    ShowConfigDisplay(r.view);
    // A preset carries three lamp states, one per lamp, in this order.
    ShowLamp(pages_.configNetwork.JvLED1, r.lamps[0]);
    ShowLamp(pages_.configNetwork.JvLED2, r.lamps[1]);
    ShowLamp(pages_.configNetwork.JvLED3, r.lamps[2]);
    // The centre memo is replaced only when the preset supplies centres; otherwise the reset
    // display's memo is left as it is.
    if (r.centres)
        pages_.config2.mCentres->setPlainText(*r.centres);
}
