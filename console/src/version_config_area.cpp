// The version and configuration area: its controller made and wired, and its
// answers to the controller.
#include "version_config_area.h"
#include "area_context.h"
#include "console_mediator.h"
#include "ui_tfprincipale.h"

#include "link/script_state.h"
#include "link/tdm01.h"
#include "runner/command_runner.h"
#include "runner/window_port.h"
#include "session/console_session.h"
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

VersionConfigArea::VersionConfigArea(const AreaContext& context, skin::TSkinSet& skin)
    : forms_(context.forms), port_(context.port), session_(context.session), actions_(context.actions),
      runner_(context.runner), module_(context.module), skin_(skin), prompter_(context.prompter),
      controller_(
          std::make_unique<VersionConfigController>(VersionConfigWidgets(context.forms, context.window),
                                                    context.runner, context.session, *this, &prompter_))
{
    actions_.areas.versionConfig = controller_.get();
    // Resynchronisation stops once "Synchro auto" changes.
    QObject::connect(forms_.cbSynchro, &QCheckBox::toggled, controller_.get(),
                     [this] { module_.resynchronisation().stopResynchronisation(); });
}

VersionConfigArea::~VersionConfigArea()
{
    if (actions_.areas.versionConfig == controller_.get())
        actions_.areas.versionConfig = nullptr;
}

void VersionConfigArea::logDebug(const QString& text)
{
    port_.logDebug(text, false);
}

void VersionConfigArea::showStatus(const QString& text)
{
    port_.showStatus(text);
}

void VersionConfigArea::showDesktopAlert(const pages::DesktopAlert& a)
{
    port_.showDesktopAlert(a.header, a.text, a.colour, a.seconds, a.position);
}

int VersionConfigArea::readerNumber() const
{
    return port_.readerNumber();
}

bool VersionConfigArea::hasReaders() const
{
    return !session_.Readers.isEmpty();
}

bool VersionConfigArea::udpMode() const
{
    return module_.udpMode();
}

bool VersionConfigArea::scriptWaiting() const
{
    return session_.ScriptState() == SCR_WAITING;
}

bool VersionConfigArea::operationRunning() const
{
    return session_.operationRunning();
}

void VersionConfigArea::operationStarted()
{
    session_.beginOperation();
}

void VersionConfigArea::operationEnded()
{
    session_.endOperation();
}

bool VersionConfigArea::openReaderLink()
{
    return actions_.openReaderLink();
}

void VersionConfigArea::synchronise(int reader)
{
    port_.synchronise(reader);
}

bool VersionConfigArea::sendUdpFrameText(const QString& text)
{
    actions_.sendUdpFrameText(text);
    return runner_.replyOk();
}

void VersionConfigArea::renameSelectedReaderToMini()
{
    if (!session_.Readers.renameSelectedToMini())
        return;
    session_.CurrentReader = *session_.Readers.selectedEntry();
    forms_.cbMini->setChecked(true);
    actions_.showReaderItems();
}

void VersionConfigArea::updateControlStates()
{
    actions_.updateControlStates();
}

void VersionConfigArea::detectReaders()
{
    actions_.detectReaders();
}

void VersionConfigArea::rescanAfterReboot(bool listingCheck)
{
    module_.usbListing().setListingCheck(listingCheck);
    module_.rescan().setRescanInterval(4000);
    module_.rescan().startRescan();
}

void VersionConfigArea::showSplash(const QString& text)
{
    actions_.showSplash(text);
}

void VersionConfigArea::closeSplash()
{
    actions_.closeSplash();
}

void VersionConfigArea::skinOff()
{
    skin_.setActive(false);
}
