// The window's side of the reader areas: the reader list and connection,
// and the discovery.
#include "console_mediator.h"
#include "reader_discovery.h"
#include "reader_list_controller.h"
#include "tfprincipale.h"

#include "firmware/firmware_controller.h"
#include "ui_tfprincipale.h"
#include "window_prompter.h"

#include "link/tdm01.h"

#include "platform/network_info.h"

struct TfPrincipale::ReaderSide final : ReaderAreaHost {
    explicit ReaderSide(TfPrincipale& window) : w(window) {}
    [[nodiscard]] bool busy() const override { return w.Busy(); }
    [[nodiscard]] bool closing() const override { return w.closed_; }
    void closeMessageServer() override { w.CloseMessageServer(); }
    void presetLampsOff() override { w.presetLampsOff(); }
    void frameTextToFields(const QString& text) override { w.FrameTextToFields(text); }
    [[nodiscard]] platform::NetworkInfo& network() override { return *w.Network; }
    [[nodiscard]] TScriptState scriptState() const override { return w.session_->ScriptState(); }
    [[nodiscard]] TScriptStep scriptStep() const override { return w.session_->ScriptStep(); }

    TfPrincipale& w;
};

void TfPrincipale::setupReaders()
{
    if (!Network)
        Network = std::make_shared<platform::SystemNetworkInfo>();
    connect(ui->Button8, &QPushButton::clicked, this, &TfPrincipale::Button8Click);
    connect(ui->Button7, &QPushButton::clicked, this, &TfPrincipale::Button7Click);
}

void TfPrincipale::setupReaderAreas()
{
    if (!readerSide_)
        readerSide_ = std::make_unique<ReaderSide>(*this);
    if (!readerPrompter_)
        readerPrompter_ = std::make_unique<WindowPrompter>(Prompter);

    ReaderListController::Controls l;
    l.owner = this;
    l.rgReader = ui->rgReader;
    l.pmReader = ui->pmReader;
    l.actModifier = ui->actModifier;
    l.actAjouter = ui->actAjouter;
    l.JvLED4 = ui->JvLED4;
    l.lblLectIP = ui->lblLectIP;
    l.JvLED5 = ui->JvLED5;
    l.lblLectCOM = ui->lblLectCOM;
    l.JvLED6 = ui->JvLED6;
    l.cbUSB = ui->cbUSB;
    l.cbCom = ui->cbCom;
    l.cbIP = ui->cbIP;
    l.cbMini = ui->cbMini;
    l.cbFMI = ui->cbFMI;
    l.cbSynchro = ui->cbSynchro;
    l.eAddrIpLect = ui->eAddrIpLect;
    l.jvComTimeOut = ui->jvComTimeOut;
    l.bDetect = ui->bDetect;
    l.MainMemo = ui->MainMemo;
    l.JvPageControl1 = ui->JvPageControl1;
    l.lblAdvanced = ui->lblAdvanced;
    l.readerButtons = {ui->bVersion,  ui->bVersion2, ui->bSynchro,  ui->btnLEDs,
                       ui->bFirmware, ui->bWriteCfg, ui->bWriteCfg2};
    l.btnSpecial = ui->btnSpecial;
    l.bNum = ui->bNum;
    readerList_ = std::make_unique<ReaderListController>(
        l,
        ReaderListController::State{session_->Readers, session_->CurrentReader, session_->SerialPorts,
                                    *session_},
        *runner_, *this, *dm01_, *readerSide_, readerPrompter_.get());

    ReaderDiscovery::Controls d;
    d.owner = this;
    d.cbUSB = ui->cbUSB;
    d.cbCom = ui->cbCom;
    d.cbIP = ui->cbIP;
    d.cbDetectFMI = ui->cbDetectFMI;
    d.cbBroadcast = ui->cbBroadcast;
    d.cbMini = ui->cbMini;
    d.cbFMI = ui->cbFMI;
    d.bDetect = ui->bDetect;
    d.bRefreshUSB = ui->bRefreshUSB;
    d.bProgXport = ui->bProgXport;
    d.actListage = ui->actListage;
    d.eAddrIpLect = ui->eAddrIpLect;
    d.eIPfixe = ui->eIPfixe;
    d.eMac = ui->eMac;
    d.lbMacs = ui->lbMacs;
    d.jvUDPTimeOut = ui->jvUDPTimeOut;
    discovery_ = std::make_unique<ReaderDiscovery>(
        d,
        ReaderDiscovery::State{session_->Readers, session_->CurrentReader, session_->SerialPorts,
                               session_->Adjust},
        *readerList_, *runner_, *this, *dm01_, *readerSide_, readerPrompter_.get());
    mediator_->areas.readerList = readerList_.get();
    mediator_->areas.discovery = discovery_.get();
    readerList_->setConsoleActions(mediator_.get());
}

void TfPrincipale::presetLampsOff()
{
    for (QLabel* lamp : {ui->JvLED1, ui->JvLED2, ui->JvLED3})
        setLamp(lamp, false);
}
