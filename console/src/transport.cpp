// Command transport: the window's side of the command runner, the
// synchronisation and the dispatch of queued replies.
#include "module_area.h"
#include "reader_discovery.h"
#include "tfprincipale.h"
#include "ui_tfprincipale.h"
#include "window_prompter.h"

#include "firmware/play_list_controller.h"

#include "link/frame_codec.h"
#include "link/tdm01.h"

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
    CommandRunner::Controls c;
    c.eData = ui->eData;
    c.cbLogInOut = ui->cbLogInOut;
    c.cbLogDev1 = ui->cbLogDev1;
    c.cbLogDev2 = ui->cbLogDev2;
    c.cbSynchro = ui->cbSynchro;
    c.eWait1 = ui->eWait1;
    c.eWait2 = ui->eWait2;
    c.eWait3 = ui->eWait3;
    c.cbAutoAdj = ui->cbAutoAdj;
    c.lChrono = ui->lChrono;
    c.eAddrIpLect = ui->eAddrIpLect;
    c.eIPfixe = ui->eIPfixe;
    runner_ = std::make_unique<CommandRunner>(*dm01_, *this, *this, Adjust, c);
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
    setupVersionConfig();
    setupCards();
    setupFirmwareArea();
    setupModuleArea();
    setupReaderTools();
}

pages::CommandResult TfPrincipale::SendCommand(const QString& reader, const QString&, const QString& ins,
                                               const QString& p1, const QString& p2, const QString& p3,
                                               bool noData)
{
    if (!runner_)
        return {};
    pages::CommandResult rejected;
    rejected.writeFailed = true;
    return runner_->SendCommand(reader, ins, p1, p2, p3, noData).value_or(rejected);
}

void TfPrincipale::SendCommandNoWait(const QString& reader, const QString&, const QString& ins,
                                     const QString& p1, const QString& p2, const QString& p3, bool noData)
{
    if (runner_)
        runner_->SendCommandNoWait(reader, ins, p1, p2, p3, noData);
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
    ReplyDispatcher(*this, *dispatchHost_).DispatchReplies();
    --dispatchDepth_;
}

bool TfPrincipale::Busy() const
{
    return operationDepth_ > 0 || (discovery_ && discovery_->detecting()) || (runner_ && runner_->busy());
}

void TfPrincipale::AddTimingRow(int ins, qint64 ms)
{
    Timing.AddTimingRow(static_cast<quint16>(ins), ms, static_cast<qint16>(CurrentReader.Link));
    emit commandTimed(ins, ms);
}

void TfPrincipale::FrameTextToFields(const QString& text)
{
    if (moduleArea_)
        moduleArea().frameTextToFields(text);
}
