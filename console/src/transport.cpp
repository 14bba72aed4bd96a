// Command transport: the window's side of the command runner, the
// synchronisation and the dispatch of queued replies.
#include "console_mediator.h"
#include "module_area.h"
#include "reader_discovery.h"
#include "tfprincipale.h"
#include "ui_tfprincipale.h"
#include "version_config_area.h"
#include "window_prompter.h"

#include "firmware/play_list_controller.h"

#include "link/frame_codec.h"
#include "link/tdm01.h"

#include <QTimer>

namespace
{

// The runner's settings follow the window's fields from now on.
void followRunnerCheck(CommandRunner& runner, QCheckBox* box, bool RunnerSettings::*setting)
{
    runner.settings().*setting = box->isChecked();
    QObject::connect(box, &QCheckBox::toggled, &runner,
                     [&runner, setting](bool on) { runner.settings().*setting = on; });
}

void followRunnerDelay(CommandRunner& runner, QLineEdit* edit, int RunnerSettings::*setting)
{
    runner.settings().*setting = RunnerSettings::delayValue(edit->text());
    QObject::connect(edit, &QLineEdit::textChanged, &runner, [&runner, setting](const QString& text) {
        runner.settings().*setting = RunnerSettings::delayValue(text);
    });
}

// The last round trip on a label of fixed size: only a changed text reaches
// it, and while commands run it is painted at most once per 50 ms.
void showRoundTrips(CommandRunner& runner, QLabel* label)
{
    auto* paint = new QTimer(label);
    paint->setSingleShot(true);
    paint->setInterval(50);
    QObject::connect(paint, &QTimer::timeout, label, [label, paint] {
        if (label->updatesEnabled())
            return;
        label->setUpdatesEnabled(true); // paints the last text
        paint->start();
    });
    QObject::connect(&runner, &CommandRunner::roundTripTimed, label,
                     [label, paint, shown = qint64(-1)](qint64 ms) mutable {
                         if (ms == shown)
                             return;
                         shown = ms;
                         if (paint->isActive())
                             label->setUpdatesEnabled(false);
                         else
                             paint->start();
                         label->setText(QString::number(ms) + QStringLiteral(" ms"));
                     });
}

} // namespace

void TfPrincipale::setupTransport()
{
    ui->btnCommandes->setMenu(ui->pmCommandes);
    connect(ui->Synchro1, &QAction::triggered, this, &TfPrincipale::Synchro1Click);
    connect(ui->Button9, &QPushButton::clicked, this, &TfPrincipale::Button9Click);
    // The round trip shown after each command: a label of fixed size, so a
    // new text does not lay the window out again.
    ui->lChrono->setFixedSize(ui->lChrono->fontMetrics().horizontalAdvance(QStringLiteral("000000 ms")) + 4,
                              ui->lChrono->sizeHint().height());
}

void TfPrincipale::setupRunner()
{
    runner_ = std::make_unique<CommandRunner>(*dm01_, *this, *session_);
    CommandRunner& r = *runner_;
    followRunnerCheck(r, ui->cbLogInOut, &RunnerSettings::logInOut);
    followRunnerCheck(r, ui->cbLogDev1, &RunnerSettings::logDev1);
    followRunnerCheck(r, ui->cbLogDev2, &RunnerSettings::logDev2);
    followRunnerCheck(r, ui->cbSynchro, &RunnerSettings::scramble);
    followRunnerCheck(r, ui->cbAutoAdj, &RunnerSettings::autoAdjust);
    followRunnerDelay(r, ui->eWait1, &RunnerSettings::wait1);
    followRunnerDelay(r, ui->eWait2, &RunnerSettings::wait2);
    followRunnerDelay(r, ui->eWait3, &RunnerSettings::wait3);
    r.settings().readerIp = ui->eAddrIpLect->text();
    connect(ui->eAddrIpLect, &QLineEdit::textChanged, &r,
            [&r](const QString& ip) { r.settings().readerIp = ip; });
    connect(&r, &CommandRunner::readerAddressChosen, this, [this](const QString& ip) {
        ui->eAddrIpLect->setText(ip);
        ui->eIPfixe->setText(ip);
    });
    connect(&r, &CommandRunner::delaysAdjusted, this, [this](int wait2, int wait3) {
        ui->eWait2->setText(QString::number(wait2));
        ui->eWait3->setText(QString::number(wait3));
    });
    connect(&r, &CommandRunner::commandData, ui->eData, &QLineEdit::setText);
    showRoundTrips(r, ui->lChrono);
    connect(runner_.get(), &CommandRunner::valueRejected, this, [this](const QString& message) {
        if (Prompter)
            Prompter->message(windowTitle(), message, platform::Prompter::Icon::Error);
    });
    connect(runner_.get(), &CommandRunner::commandTimed, this, &TfPrincipale::AddTimingRow);
    connect(runner_.get(), &CommandRunner::repliesWaiting, this, [this] {
        // The command's caller reads its outcome after this dispatch.
        const bool outer = dispatchHost_ && !atCommandEnd_;
        if (outer) {
            atCommandEnd_ = true;
            dispatchHost_->setAtCommandEnd(true);
        }
        DispatchReplies();
        if (outer) {
            atCommandEnd_ = false;
            dispatchHost_->setAtCommandEnd(false);
            scheduleIdle();
        }
    });

    firmware::PlayListController::Controls pl;
    pl.sgCommandes = ui->sgCommandes;
    pl.btnLoadPL = ui->btnLoadPL;
    pl.btnSavePL = ui->btnSavePL;
    pl.btnCmdPlayList = ui->btnCmdPlayList;
    pl.cbStopFail = ui->cbStopFail;
    pl.eNumLect = ui->eNumLect;
    pl.eData = ui->eData;
    pl.cardEventOptions = {ui->cbVersionAuto, ui->cbBip,    ui->cbCardId,
                           ui->cbChkInd,      ui->cbCasier, ui->cbCorrPts};
    pl.alertOwner = this;
    if (!playListPrompter_)
        playListPrompter_ = std::make_unique<WindowPrompter>(Prompter);
    playList_ = std::make_unique<firmware::PlayListController>(pl, *runner_, playListPrompter_.get());
    connect(playList_.get(), &firmware::PlayListController::debugLine, this,
            [this](const QString& text) { LogDebug(text); });
    connect(playList_.get(), &firmware::PlayListController::listingCheckChanged, this,
            &TfPrincipale::setListingCheck);
    mediator_ = std::make_unique<ConsoleMediator>(
        *this, *runner_, *dm01_,
        ConsoleMediator::Session{session_->Readers, session_->LastData, Network, DesktopFolder,
                                 session_->LaunchMode, session_->CentreCode, session_->CentreIndex});
    versionConfigArea_ = std::make_unique<VersionConfigArea>(areaContext(), *SkinSet1);
    connect(&versionConfig(), &VersionConfigController::bluetoothLevelDue, this,
            &TfPrincipale::bluetoothLevelDue);
    setupCards();
    setupFirmwareArea();
    setupModuleArea();
    mediator_->areas.tunnel = &tunnel();
    setupReaderTools();
}

AreaContext TfPrincipale::areaContext()
{
    return AreaContext{*ui,      this,   *this,    *session_, *mediator_,
                       *runner_, *dm01_, Prompter, Network,   DesktopFolder};
}

pages::CommandResult TfPrincipale::SendCommand(const QString& reader, const QString&, const QString& ins,
                                               const QString& p1, const QString& p2, const QString& p3,
                                               bool noData)
{
    if (!runner_)
        return {};
    pages::CommandResult rejected;
    rejected.writeFailed = true;
    // A typed command: its data is the data field's.
    return runner_->SendCommand(reader, ins, p1, p2, p3, noData, ui->eData->text()).value_or(rejected);
}

void TfPrincipale::SendCommandNoWait(const QString& reader, const QString&, const QString& ins,
                                     const QString& p1, const QString& p2, const QString& p3, bool noData)
{
    if (runner_)
        runner_->SendCommandNoWait(reader, ins, p1, p2, p3, noData, ui->eData->text());
}

void TfPrincipale::Synchronise(int reader)
{
    CloseMessageServer();
    if (runner_->busy())
        return;
    if (dm01_->udpMode()) {
        SendUdpFrameText(QStringLiteral(":E0:00:00:00"));
        return;
    }
    SendCommand(QString::number(reader), QStringLiteral("FD"), QStringLiteral("E0"), QStringLiteral("0"),
                QStringLiteral("0"), QStringLiteral("0"), true);
}

void TfPrincipale::Synchro1Click()
{
    FrameTextToFields(QStringLiteral(":E0:00:00:00"));
}

void TfPrincipale::Button9Click()
{
    ui->cbSynchro->setChecked(false);
    ui->cbVersionAuto->setChecked(false);
}

void TfPrincipale::setListingCheck(bool check)
{
    if (dm01_)
        dm01_->usbListing().setListingCheck(check);
}

bool TfPrincipale::ConnectTcpReader(const QString& ip)
{
    return runner_ && !closed_ && runner_->ConnectTcpReader(ip);
}

void TfPrincipale::DispatchReplies()
{
    if (!dispatchHost_)
        return;
    ++dispatchDepth_;
    ReplyDispatcher(*session_, *dispatchHost_).DispatchReplies();
    --dispatchDepth_;
}

bool TfPrincipale::Busy() const
{
    return session_->operationRunning() || (discovery_ && discovery_->detecting()) ||
           (runner_ && runner_->busy());
}

void TfPrincipale::AddTimingRow(int ins, qint64 ms)
{
    session_->Timing.AddTimingRow(static_cast<quint16>(ins), ms,
                                  static_cast<qint16>(session_->CurrentReader.Link));
    emit commandTimed(ins, ms);
}

void TfPrincipale::FrameTextToFields(const QString& text)
{
    if (moduleArea_)
        moduleArea().frameTextToFields(text);
}
