// Command transport: the window's side of the command runner, the
// synchronisation and the dispatch of queued replies.
#include "cards_area.h"
#include "dispatch_host.h"
#include "firmware_area.h"
#include "module_area.h"
#include "module_tunnel.h"
#include "reader_discovery.h"
#include "readers_area.h"
#include "readertools_area.h"
#include "tfprincipale.h"
#include "ui_tfprincipale.h"
#include "version_config_area.h"
#include "window_prompter.h"

#include "firmware/play_list_controller.h"
#include "module/udp_client_controller.h"

#include "link/frame_codec.h"
#include "link/tdm01.h"

#include <QTimer>

namespace
{

// The runner's settings follow the window's fields from now on.
void followRunnerCheck(CommandRunner& runner, QCheckBox* box, bool RunnerSettings::*setting)
{
    // The setting takes the box's state at once, then follows each toggle; the connection's
    // context is the runner, which the lambda holds by reference.
    runner.settings().*setting = box->isChecked();
    QObject::connect(box, &QCheckBox::toggled, &runner,
                     [&runner, setting](bool on) { runner.settings().*setting = on; });
}

void followRunnerDelay(CommandRunner& runner, QLineEdit* edit, int RunnerSettings::*setting)
{
    // A delay works the same way: the edit's text goes through RunnerSettings::delayValue now and
    // on every change.
    runner.settings().*setting = RunnerSettings::delayValue(edit->text());
    QObject::connect(edit, &QLineEdit::textChanged, &runner, [&runner, setting](const QString& text) {
        runner.settings().*setting = RunnerSettings::delayValue(text);
    });
}

// The last round trip on a label of fixed size: only a changed text reaches
// it, and while commands run it is painted at most once per 50 ms.
void showRoundTrips(CommandRunner& runner, QLabel* label)
{
    // The single-shot timer, a child of the label, marks the 50 ms window after a paint; while it
    // runs, new texts are set with updates off.
    auto* paint = new QTimer(label);
    paint->setSingleShot(true);
    paint->setInterval(50);
    QObject::connect(paint, &QTimer::timeout, label, [label, paint] {
        // If updates are still on, no text came during the window, so nothing is repainted and the
        // timer is left stopped.
        if (label->updatesEnabled())
            return;
        label->setUpdatesEnabled(true); // paints the last text
        paint->start();
    });
    // Example: 12 ms at t=0 paints at once and starts the timer; 15 and 17 arrive at t=10 and t=30
    // with updates off; at t=50 the timer paints "17 ms" and runs again; with nothing new by t=100
    // it stops.
    QObject::connect(&runner, &CommandRunner::roundTripTimed, label,
                     [label, paint, shown = qint64(-1)](qint64 ms) mutable {
                         // shown starts at -1, so the first time always passes; a repeat of the
                         // time already shown sets nothing.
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

void TfPrincipale::attach(const WindowAreas& areas)
{
    // A runner is bound only when it differs from the one held, so attaching the same areas again
    // does not connect its fields a second time; the dispatch's idleWorkDue is connected under the
    // same rule.
    if (areas.runner && areas.runner != runner_)
        bindRunner(*areas.runner);
    if (areas.dispatch && areas.dispatch != dispatchHost_)
        connect(areas.dispatch, &DispatchHost::idleWorkDue, this, &TfPrincipale::scheduleIdle);
    // Every pointer is replaced, so a null in areas, as detach passes, drops that lent part.
    runner_ = areas.runner;
    readersArea_ = areas.readers;
    versionConfigArea_ = areas.versionConfig;
    cardsArea_ = areas.cards;
    firmwareArea_ = areas.firmware;
    moduleArea_ = areas.module;
    readerTools_ = areas.readerTools;
    dispatchHost_ = areas.dispatch;
    timingArea_ = areas.timing;
}

void TfPrincipale::bindRunner(CommandRunner& r)
{
    // A runner lent after the window has closed is told so before anything is bound.
    if (closed_)
        r.setClosed();
    followRunnerCheck(r, ui->cbLogInOut, &RunnerSettings::logInOut);
    followRunnerCheck(r, ui->cbLogDev1, &RunnerSettings::logDev1);
    followRunnerCheck(r, ui->cbLogDev2, &RunnerSettings::logDev2);
    followRunnerCheck(r, ui->cbSynchro, &RunnerSettings::scramble);
    followRunnerCheck(r, ui->cbAutoAdj, &RunnerSettings::autoAdjust);
    followRunnerDelay(r, ui->eWait1, &RunnerSettings::wait1);
    followRunnerDelay(r, ui->eWait2, &RunnerSettings::wait2);
    followRunnerDelay(r, ui->eWait3, &RunnerSettings::wait3);
    // The reader's IP follows its edit like the settings above; readerAddressChosen writes a
    // chosen address back into both IP edits.
    r.settings().readerIp = ui->eAddrIpLect->text();
    connect(ui->eAddrIpLect, &QLineEdit::textChanged, &r,
            [&r](const QString& ip) { r.settings().readerIp = ip; });
    connect(&r, &CommandRunner::readerAddressChosen, this, [this](const QString& ip) {
        ui->eAddrIpLect->setText(ip);
        ui->eIPfixe->setText(ip);
    });
    // The adjusted delays go back into the wait edits, whose textChanged then sets wait2 and wait3
    // again through followRunnerDelay.
    connect(&r, &CommandRunner::delaysAdjusted, this, [this](int wait2, int wait3) {
        ui->eWait2->setText(QString::number(wait2));
        ui->eWait3->setText(QString::number(wait3));
    });
    connect(&r, &CommandRunner::commandData, ui->eData, &QLineEdit::setText);
    showRoundTrips(r, ui->lChrono);
    connect(&r, &CommandRunner::valueRejected, this, [this](const QString& message) {
        if (Prompter)
            Prompter->message(windowTitle(), message, platform::Prompter::Icon::Error);
    });
    connect(&r, &CommandRunner::commandTimed, this, &TfPrincipale::AddTimingRow);
    // Each ended command lets a resynchronisation that fell due during it run now.
    connect(&r, &CommandRunner::commandEnded, this, &TfPrincipale::runDueResynchronisation);
}

pages::CommandResult TfPrincipale::SendCommand(const QString& reader, const QString&, const QString& ins,
                                               const QString& p1, const QString& p2, const QString& p3,
                                               bool noData)
{
    // With no runner the result is empty; a runner that returns nothing gives a result with
    // writeFailed set.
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
    // The message server is closed in any case; while a command is running nothing is sent.
    if (runner_->busy())
        return;
    if (dm01_->udpMode()) {
        SendUdpFrameText(QStringLiteral(":E0:00:00:00"));
        return;
    }
    // Over a link: E0 with P1 to P3 zero and no data, as a command that waits for its reply.
    SendCommand(QString::number(reader), QStringLiteral("FD"), QStringLiteral("E0"), QStringLiteral("0"),
                QStringLiteral("0"), QStringLiteral("0"), true);
}

void TfPrincipale::Synchro1Click()
{
    // Only fills the UDP client's fields; nothing is sent.
    FrameTextToFields(QStringLiteral(":E0:00:00:00"));
}

void TfPrincipale::Button9Click()
{
    // Unchecking cbSynchro also turns off the runner's scramble setting, through the toggled
    // connection made in bindRunner.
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
    // Returns false without trying when there is no runner or the window has closed.
    return runner_ && !closed_ && runner_->ConnectTcpReader(ip);
}

void TfPrincipale::DispatchReplies()
{
    if (dispatchHost_)
        dispatchHost_->DispatchReplies();
}

void TfPrincipale::AddTimingRow(int ins, qint64 ms)
{
    // The instruction and the current link are narrowed to 16 bits for the table; commandTimed is
    // emitted after the row is stored.
    session_->Timing.AddTimingRow(static_cast<quint16>(ins), ms,
                                  static_cast<qint16>(session_->CurrentReader.Link));
    emit commandTimed(ins, ms);
}

void TfPrincipale::FrameTextToFields(const QString& text)
{
    if (moduleArea_)
        moduleArea_->udpClient().frameTextToFields(text);
}

bool TfPrincipale::SendUdpCommand(const QString& reader, bool noData, const QString& ins, const QString& p1,
                                  const QString& p2, const QString& p3, const QString& data)
{
    // False without the module area; otherwise the tunnel's answer.
    return moduleArea_ && moduleArea_->tunnel().SendCommand(reader, noData, ins, p1, p2, p3, data);
}

void TfPrincipale::SendUdpFrameText(const QString& text)
{
    if (moduleArea_)
        (void)moduleArea_->tunnel().SendFrameText(text);
}

bool TfPrincipale::SendTcpServerCommand(const QString& reader, const QString&, const QString& ins,
                                        const QString& p1, const QString& p2, const QString& p3, bool noData,
                                        QTcpSocket* connection)
{
    // A typed command: its data is the data field's.
    return moduleArea_ && moduleArea_->tunnel().SendServerCommand(reader, ins, p1, p2, p3, noData, connection,
                                                                  ui->eData->text());
}

void TfPrincipale::Button8Click()
{
    // Nothing happens without the module area.
    if (moduleArea_)
        moduleArea_->scanModules();
}

void TfPrincipale::Button7Click()
{
    // "Xports Inits": nothing is done.
}
