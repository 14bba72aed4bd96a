// Reader configuration writes and the reader's one-shot commands: the
// configuration sequence, centres, LEDs, renumbering, beeps, door strike,
// reboot, boot loader, synchronisation and the presets.
#include "tfprincipale.h"
#include "ui_tfprincipale.h"

#include "reader_discovery.h"
#include "reader_list_controller.h"

#include "link/frame_codec.h"
#include "link/tdm01.h"
#include "pages/centre_list.h"
#include "pages/jobs.h"
#include "pages/renumbering.h"
#include "skin/skin_set.h"

#include <QProgressDialog>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>

namespace
{

// Takes the first checked radio button whose object name ends in "_N" with N from 0 to 5, and
// casts N to the option. For example, a checked button named "x_3" gives option 3. A checked
// button with no numeric suffix, or one out of range, is skipped. With nothing usable, the result
// is None.
pages::StrikeOption strikeOption(const QGroupBox* group)
{
    for (const QRadioButton* b : group->findChildren<QRadioButton*>()) {
        if (!b->isChecked())
            continue;
        bool ok = false;
        const int index = b->objectName().section(QLatin1Char('_'), -1).toInt(&ok);
        if (ok && index >= 0 && index <= 5)
            return static_cast<pages::StrikeOption>(index);
    }
    return pages::StrikeOption::None;
}

// Clamps at the bar's maximum, so a plan with more steps than the maximum leaves the bar full
// rather than past its end.
void stepProgress(QProgressBar* bar)
{
    bar->setValue(std::min(bar->value() + 1, bar->maximum()));
}

} // namespace

void TfPrincipale::ConfigChecksToValue()
{
    const pages::ConfigValue value = pages::ConfigChecksToValue(ConfigDisplay());
    ui->eDataCfg->setText(value.text());
    LogDebug(QStringLiteral("->cfg=") + ui->eDataCfg->text());
}

// The write is refused while the link is missing, a command is in flight or another operation
// runs. The operation guard is held until the method returns, which also covers the centre list
// write and the version read at the end.
void TfPrincipale::bWriteCfgClick()
{
    if (!dm01_ || dm01_->CommandBusy || operationDepth_ > 0)
        return;
    const Operation operation(*this);
    SkinSet1->setActive(false);
    pages::ConfigView view = ConfigDisplay();
    // The correction is offered only when a prompter exists and the user agrees. Otherwise the
    // uncorrected times go to the planner, which may refuse them, and the method stops with an
    // error status.
    if (pages::StrikeTimesNeedCorrection(view.strike1, view.strike2) && Prompter &&
        Prompter->confirm(windowTitle(), pages::StrikeCorrectionQuestion(view.strike1, view.strike2))) {
        view = pages::CorrectStrikeTimes(view);
        ShowConfigDisplay(view);
    }
    const auto plan = pages::PlanConfigWrite(view, ui->eLeds->text(), VersionNumber);
    if (!plan) {
        ShowStatus(QStringLiteral("Erreur : temps de gache"));
        LogDebug(QStringLiteral("-write cfg: temps de gache non valide"));
        return;
    }
    // The plan's view is shown, except that the LED box keeps the user's choice, because stepDone
    // unchecks it only once the LED step has gone.
    pages::ConfigView shown = plan->view;
    shown.writeLeds = view.writeLeds; // unchecked once the LEDs are written
    ShowConfigDisplay(shown);
    ui->eDataCfg->setText(plan->value.text());
    showLines(plan->lines);

    ui->JvSpecialProgress2->setValue(0);
    ui->JvSpecialProgress2->setMaximum(pages::kConfigWriteProgressMax);
    ui->bWriteCfg->setEnabled(false);
    // The guard re-enables the button on every path out of the method.
    const auto enable = qScopeGuard([this] { ui->bWriteCfg->setEnabled(true); });

    // Each write's status and debug line before it goes; "Erreur" after a
    // bad reply, and the sequence goes on.
    class ConfigWrites final : public pages::WriteStepsJob
    {
    public:
        ConfigWrites(TfPrincipale& w, QList<pages::WriteStep> steps) : WriteStepsJob(std::move(steps)), w_(w)
        {
        }

    private:
        void stepStarting(const pages::WriteStep& step) override
        {
            w_.ShowStatus(step.status);
            w_.LogDebug(step.debug);
            stepProgress(w_.ui->JvSpecialProgress2);
        }
        void stepDone(const pages::WriteStep& step, const pages::CommandResult& result) override
        {
            if (step.uncheckLedsAfter)
                w_.ui->cbCfgL->setChecked(false);
            if (!result.ok)
                w_.ShowStatus(pages::WriteFailedStatus());
        }
        TfPrincipale& w_;
    } writes(*this, plan->steps);
    // After the configuration steps, the centre list from the memo is written too. Its result is
    // ignored here because a failure already shows its status. The version is read again
    // afterwards.
    runner_->run(writes);
    (void)WriteCentreList(false);
    ui->JvSpecialProgress2->setValue(0);
    ui->bWriteCfg->setEnabled(true);
    bVersionClick();
}

// When clear is set, an empty list is planned and the memo is always replaced. Otherwise the memo
// is rewritten only when the planned text differs from what it holds. A refused plan sends nothing
// and returns false. Success is judged by the plan from the replies the job gathered.
bool TfPrincipale::WriteCentreList(bool clear)
{
    ui->eData->clear();
    const pages::CentreListPlan plan =
        pages::WriteCentreList(clear ? QString() : ui->mCentres->toPlainText(), clear);
    if (clear || plan.memoText != ui->mCentres->toPlainText())
        ui->mCentres->setPlainText(plan.memoText);
    showLines(plan.lines);
    if (plan.refused)
        return false;
    class CentreWrites final : public pages::WriteStepsJob
    {
    public:
        CentreWrites(TfPrincipale& w, QList<pages::WriteStep> steps) : WriteStepsJob(std::move(steps)), w_(w)
        {
        }

    private:
        void stepStarting(const pages::WriteStep& step) override
        {
            stepProgress(w_.ui->JvSpecialProgress2);
            w_.ShowStatus(step.status);
        }
        TfPrincipale& w_;
    } writes(*this, plan.steps);
    runner_->run(writes);
    const bool ok = plan.result(writes.replies());
    if (!ok)
        ShowStatus(pages::WriteFailedStatus());
    return ok;
}

void TfPrincipale::bWriteCfg3Click()
{
    if (!dm01_ || dm01_->CommandBusy)
        return;
    ui->bWriteCfg3->setEnabled(false);
    const auto enable = qScopeGuard([this] { ui->bWriteCfg3->setEnabled(true); });
    (void)WriteCentreList(false);
    bVersionClick();
}

void TfPrincipale::bRazCentresClick()
{
    if (!dm01_ || dm01_->CommandBusy)
        return;
    ui->bRazCentres->setEnabled(false);
    const auto enable = qScopeGuard([this] { ui->bRazCentres->setEnabled(true); });
    LogDebug(QStringLiteral("-init centers"));
    (void)WriteCentreList(true);
    bVersionClick();
}

// With no prompter, or when the input is cancelled, nothing is sent. The proposed value is the
// current LED text in upper case, and the LED box is unchecked after sending.
void TfPrincipale::btnLEDsClick()
{
    if (!dm01_ || dm01_->CommandBusy)
        return;
    ui->btnLEDs->setEnabled(false);
    const auto enable = qScopeGuard([this] { ui->btnLEDs->setEnabled(true); });
    ShowStatus(QStringLiteral("Ecriture de la configuration du lecteur (2)"));
    const auto answer = Prompter ? Prompter->input(QStringLiteral("Configuration des LED RGB"),
                                                   QStringLiteral("valeurs:"), ui->eLeds->text().toUpper())
                                 : std::nullopt;
    if (!answer)
        return;
    const pages::CommandBody command = pages::LedWriteCommand(*answer);
    LogDebug(QStringLiteral("-write cfg:\"") + command.dataText() + QLatin1Char('"'));
    sendBody(command);
    ui->cbCfgL->setChecked(false);
}

// An unparsable number shows a status, and nothing else happens.
void TfPrincipale::bNumClick()
{
    if (!dm01_ || dm01_->CommandBusy || operationDepth_ > 0 || !Prompter)
        return;
    const auto answer = Prompter->input(QStringLiteral("Numérotation"), QStringLiteral("Nouveau numéro:"),
                                        QString::number(readerNumber()));
    if (!answer)
        return;
    const auto number = pages::ParseNewReaderNumber(*answer);
    if (!number) {
        ShowStatus(pages::InvalidReaderNumberStatus());
        return;
    }
    ui->bNum->setEnabled(false);
    // Declared before the operation guard so that it is destroyed after it: the discovery then
    // runs with the operation already ended, since discoveries wait while an operation runs.
    const auto closing = qScopeGuard([this] {
        discovery_->bDetectClick();
        ui->bNum->setEnabled(true);
    });
    const Operation operation(*this); // ends before the closing discovery
    ResetConfigView();
    dm01_->ReplyOk = false;

    QProgressDialog wait(pages::CardWaitText(), QStringLiteral("Annuler"), 0, pages::kCardWaitMaximum, this);
    wait.setObjectName(QStringLiteral("dlgCardWait"));
    wait.setWindowTitle(pages::CardWaitCaption());
    wait.setMinimumDuration(0);
    wait.setAutoReset(false);
    wait.setAutoClose(false);
    // The timer makes the bar cycle. With a maximum of M, the value goes 0, 1, ..., M and then
    // (M+1) % (M+1) = 0 again.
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
            QObject::connect(&wait_, &QProgressDialog::canceled, &wait_, [this] { cancel(); });
        }

        std::optional<pages::OperationStep> next() override
        {
            // Polling wasCanceled as well as the signal means a cancel is seen at the next step
            // whichever way it arrives.
            if (wait_.wasCanceled())
                cancel();
            return RenumberJob::next();
        }

    private:
        // The cancel connection is dropped before closing because closing a QProgressDialog emits
        // canceled, which would otherwise cancel the job that just found its card.
        void cardArrived() override
        {
            QObject::disconnect(&wait_, &QProgressDialog::canceled, nullptr, nullptr);
            steps_.stop();
            wait_.close();
        }
        QProgressDialog& wait_;
        QTimer& steps_;
    } job(*number, wait, steps);
    runner_->run(job);
    // The same order applies here for the case where no card arrived: disconnect first, so this
    // close does not emit a late cancel into the finished job.
    QObject::disconnect(&wait, &QProgressDialog::canceled, nullptr, nullptr);
    steps.stop();
    wait.close();
    // Without a card, whether cancelled or never presented, no message is shown; only the closing
    // discovery runs.
    if (!job.cardFound())
        return;

    if (job.state() == pages::Operation::State::Done) {
        Prompter->message(windowTitle(), pages::RenumberedMessage());
        ShowStatus(pages::RenumberedMessage());
    } else {
        Prompter->message(windowTitle(), pages::RenumberFailedMessage(), platform::Prompter::Icon::Error);
        ShowStatus(pages::RenumberFailedStatus());
    }
}

// Nothing is sent when beeps are turned off. A busy link gets one 150 ms wait; if it is still
// busy, the beeps are dropped rather than queued.
void TfPrincipale::SendBips(int count)
{
    if (!dm01_ || !ui->cbBip->isChecked())
        return;
    if (dm01_->CommandBusy) {
        Delay(150);
        if (dm01_->CommandBusy)
            return;
    }
    if (!readerList_->OpenReaderLink(true))
        return;
    sendBody(pages::BeepCommand(static_cast<quint8>(count)));
}

void TfPrincipale::bBipsClick()
{
    ui->bBips->setEnabled(false);
    const auto enable = qScopeGuard([this] { ui->bBips->setEnabled(true); });
    SendBips(2);
}

void TfPrincipale::bGacheClick()
{
    if (!dm01_ || dm01_->CommandBusy)
        return;
    if (!readerList_->OpenReaderLink(true))
        return;
    ui->bGache->setEnabled(false);
    const auto enable = qScopeGuard([this] { ui->bGache->setEnabled(true); });
    // The delay from the spin box passes before the command is built. If the time is invalid, only
    // a debug line is logged and nothing is sent.
    const pages::StrikeOption option = strikeOption(ui->rgGache);
    ShowStatus(pages::DoorStrikeStatus(ui->JvSpinGache->text(), option));
    Delay(ui->jvSpinDelaigache->value());
    const auto command =
        pages::DoorStrikeCommand(option, ui->JvSpinGache->value(), ui->rgGacheMul_1->isChecked());
    if (!command) {
        LogDebug(QStringLiteral("-gache: temps non valide ") + ui->JvSpinGache->text());
        return;
    }
    sendBody(*command);
}

void TfPrincipale::RebootClick()
{
    if (!dm01_ || dm01_->CommandBusy)
        return;
    LogDebug(QStringLiteral("reboot lecteur"));
    sendBody(pages::RebootCommand());
    // After the reboot, the module's scan timer is restarted at 4000 ms, and the synchronisation
    // box decides whether listing is checked.
    dm01_->ListingCheck = ui->cbSynchro->isChecked();
    dm01_->TimerScan.setInterval(4000);
    dm01_->TimerScan.start();
}

void TfPrincipale::BootLoaderClick()
{
    if (!dm01_ || dm01_->CommandBusy)
        return;
    LogDebug(QStringLiteral("lecteur en bootloader"));
    sendBody(pages::BootLoaderCommand());
}

void TfPrincipale::bSynchroClick()
{
    ui->bSynchro->setEnabled(false);
    const auto enable = qScopeGuard([this] { ui->bSynchro->setEnabled(true); });
    ShowStatus(QStringLiteral("synchronisation"));
    Synchronise(readerNumber());
}

void TfPrincipale::PresetClick(pages::Preset preset)
{
    ResetConfigView();
    // The preset is applied to the freshly reset display, together with the firmware version. The
    // centre memo is replaced only when the preset carries centres.
    const pages::PresetResult r = pages::ApplyPreset(preset, ConfigDisplay(), VersionNumber);
    ShowConfigDisplay(r.view);
    setLamp(ui->JvLED1, r.lamps[0]);
    setLamp(ui->JvLED2, r.lamps[1]);
    setLamp(ui->JvLED3, r.lamps[2]);
    if (r.centres)
        ui->mCentres->setPlainText(*r.centres);
}
