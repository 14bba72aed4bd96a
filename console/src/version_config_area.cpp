// The version and configuration area of the window: its controller made and
// wired, and the window's answers to it.
#include "version_config_area.h"
#include "console_mediator.h"
#include "ui_tfprincipale.h"

#include "reader_discovery.h"
#include "reader_list_controller.h"

#include "link/script_state.h"
#include "link/tdm01.h"
#include "skin/skin_set.h"

VersionConfigController::Widgets VersionConfigWidgets(Ui::TfPrincipale& ui, QWidget* window)
{
    VersionConfigController::Widgets c;
    c.window = window;
    for (int bit = 0; bit < pages::kConfigBits; ++bit)
        c.configBoxes[bit] = window->findChild<QCheckBox*>(pages::ConfigBoxName(bit));
    c.cbCfg2 = ui.cbCfg2;
    c.cbCfg3 = ui.cbCfg3;
    c.cbCfg4 = ui.cbCfg4;
    c.cbCfg5 = ui.cbCfg5;
    c.cbCfg12 = ui.cbCfg12;
    c.cbCfg14 = ui.cbCfg14;
    c.cbCfg16 = ui.cbCfg16;
    c.rgMifare_0 = ui.rgMifare_0;
    c.rgMifare_1 = ui.rgMifare_1;
    c.cbxgCCartes = ui.cbxgCCartes;
    c.cbLocation = ui.cbLocation;
    c.cbCfgL = ui.cbCfgL;
    c.cbCfgG = ui.cbCfgG;
    c.eGache1 = ui.eGache1;
    c.eGache2 = ui.eGache2;
    c.eLeds = ui.eLeds;
    c.mCentres = ui.mCentres;
    c.eDataCfg = ui.eDataCfg;
    c.eData = ui.eData;
    c.eMac = ui.eMac;
    c.lbMacs = ui.lbMacs;
    c.jvSpinBLE_H = ui.jvSpinBLE_H;
    c.jvSpinBLE_L = ui.jvSpinBLE_L;
    c.JvSpecialProgress1 = ui.JvSpecialProgress1;
    c.JvSpecialProgress2 = ui.JvSpecialProgress2;
    c.cbVersionAuto = ui.cbVersionAuto;
    c.cbBip = ui.cbBip;
    c.cbSynchro = ui.cbSynchro;
    c.rgGache = ui.rgGache;
    c.JvSpinGache = ui.JvSpinGache;
    c.rgGacheMul_1 = ui.rgGacheMul_1;
    c.jvSpinDelaigache = ui.jvSpinDelaigache;
    c.bVersion = ui.bVersion;
    c.bVersion2 = ui.bVersion2;
    c.Version1 = ui.Version1;
    c.bWriteCfg = ui.bWriteCfg;
    c.bWriteCfg2 = ui.bWriteCfg2;
    c.bWriteCfg3 = ui.bWriteCfg3;
    c.bRazCentres = ui.bRazCentres;
    c.btnLEDs = ui.btnLEDs;
    c.bNum = ui.bNum;
    c.bGache = ui.bGache;
    c.bBips = ui.bBips;
    c.bSynchro = ui.bSynchro;
    c.actReboot = ui.actReboot;
    c.actBootloader = ui.actBootloader;
    c.btnLectSHT = ui.btnLectSHT;
    c.btnLectTSP = ui.btnLectTSP;
    c.btnLectEcran = ui.btnLectEcran;
    c.JvLED1 = ui.JvLED1;
    c.JvLED2 = ui.JvLED2;
    c.JvLED3 = ui.JvLED3;
    c.bWTelnet = ui.bWTelnet;
    c.Button7 = ui.Button7;
    c.gbLectIP = ui.gbLectIP;
    c.bProgXport = ui.bProgXport;
    c.Label19 = ui.Label19;
    c.pCentres = ui.pCentres;
    c.pEncod = ui.pEncod;
    return c;
}

void TfPrincipale::setupVersionConfig()
{
    versionConfig_ = std::make_unique<VersionConfigArea>(*this);
    VersionConfigController& c = versionConfig();
    mediator_->areas.versionConfig = &c;
    connect(&c, &VersionConfigController::bluetoothLevelDue, this, &TfPrincipale::bluetoothLevelDue);
    connect(ui->cbSynchro, &QCheckBox::toggled, &c, [this] {
        if (dm01_)
            dm01_->resynchronisation().stopResynchronisation();
    });
}

VersionConfigController& TfPrincipale::versionConfig()
{
    return *versionConfig_->controller;
}

bool TfPrincipale::IsBootLoaderVersion() const
{
    return versionConfig_ && versionConfig_->controller->IsBootLoaderVersion();
}

void TfPrincipale::resetConfigView()
{
    if (versionConfig_)
        versionConfig().ResetConfigView();
}

void TfPrincipale::setVersionText(const QString& text)
{
    if (versionConfig_)
        versionConfig().SetReaderVersion(text, false);
}

// ---- The window's answers ----

TfPrincipale::VersionConfigArea::VersionConfigArea(TfPrincipale& w)
    : w_(w), prompter_(w.Prompter),
      controller(std::make_unique<VersionConfigController>(VersionConfigWidgets(*w.ui, &w), *w.runner_,
                                                           *w.session_, *this, &prompter_))
{
}

void TfPrincipale::VersionConfigArea::logDebug(const QString& text)
{
    w_.LogDebug(text);
}

void TfPrincipale::VersionConfigArea::showStatus(const QString& text)
{
    w_.ShowStatus(text);
}

void TfPrincipale::VersionConfigArea::showDesktopAlert(const pages::DesktopAlert& a)
{
    w_.ShowDesktopAlert(a.header, a.text, a.colour, a.seconds, a.position);
}

int TfPrincipale::VersionConfigArea::readerNumber() const
{
    return w_.readerNumber();
}

bool TfPrincipale::VersionConfigArea::hasReaders() const
{
    return !w_.session().Readers.isEmpty();
}

bool TfPrincipale::VersionConfigArea::udpMode() const
{
    return w_.dm01_ && w_.dm01_->udpMode();
}

bool TfPrincipale::VersionConfigArea::scriptWaiting() const
{
    return w_.session().ScriptState() == SCR_WAITING;
}

bool TfPrincipale::VersionConfigArea::operationRunning() const
{
    return w_.session_->operationRunning();
}

void TfPrincipale::VersionConfigArea::operationStarted()
{
    w_.session_->beginOperation();
}

void TfPrincipale::VersionConfigArea::operationEnded()
{
    w_.session_->endOperation();
}

bool TfPrincipale::VersionConfigArea::openReaderLink()
{
    return w_.readerList().OpenReaderLink(true);
}

void TfPrincipale::VersionConfigArea::synchronise(int reader)
{
    w_.Synchronise(reader);
}

bool TfPrincipale::VersionConfigArea::sendUdpFrameText(const QString& text)
{
    w_.SendUdpFrameText(text);
    return w_.runner_ && w_.runner_->replyOk();
}

void TfPrincipale::VersionConfigArea::renameSelectedReaderToMini()
{
    if (!w_.session().Readers.renameSelectedToMini())
        return;
    w_.session().CurrentReader = *w_.session().Readers.selectedEntry();
    w_.ui->cbMini->setChecked(true);
    w_.readerList().showReaderItems();
}

void TfPrincipale::VersionConfigArea::updateControlStates()
{
    w_.readerList().UpdateControlStates();
}

void TfPrincipale::VersionConfigArea::detectReaders()
{
    w_.discovery().bDetectClick();
}

void TfPrincipale::VersionConfigArea::rescanAfterReboot(bool listingCheck)
{
    w_.dm01_->usbListing().setListingCheck(listingCheck);
    w_.dm01_->rescan().setRescanInterval(4000);
    w_.dm01_->rescan().startRescan();
}

void TfPrincipale::VersionConfigArea::showSplash(const QString& text)
{
    w_.discovery().showSplash(text);
}

void TfPrincipale::VersionConfigArea::closeSplash()
{
    w_.discovery().closeSplash();
}

void TfPrincipale::VersionConfigArea::skinOff()
{
    w_.SkinSet1->setActive(false);
}
