// The reader tools of the main window: their controllers built on the
// window's widgets, the command runner and the window's prompter.
#include "readertools_area.h"
#include "console_mediator.h"

#include "tfprincipale.h"
#include "ui_tfprincipale.h"
#include "versionconfig/version_config_controller.h"
#include "window_prompter.h"

#include "skin/skin_set.h"

#include <QElapsedTimer>

namespace
{

QString hex2(quint8 b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

bool ReaderToolsArea::Servers::sendToLastReader(const pages::CommandBody& command)
{
    return w_.SendTcpServerCommand(QString::number(w_.readerNumber()), QStringLiteral("FD"),
                                   hex2(command.ins), hex2(command.p1), hex2(command.p2),
                                   QString::number(command.p3), true);
}

pages::CommandResult ReaderToolsArea::TunnelSender::send(const pages::OperationStep& step)
{
    const pages::CommandBody& c = step.command;
    if (step.pauseBefore.count() > 0)
        w_.Delay(static_cast<int>(step.pauseBefore.count()));
    const bool noData = c.data.isEmpty();
    if (!noData)
        w_.form().eData->setText(c.dataText());
    const QString reader = QString::number(c.reader ? *c.reader : w_.readerNumber());
    pages::CommandResult result;
    QElapsedTimer clock;
    clock.start();
    result.ok = w_.SendUdpCommand(reader, noData, hex2(c.ins), hex2(c.p1), hex2(c.p2), QString::number(c.p3),
                                  c.dataText());
    result.elapsedMs = clock.elapsed();
    if (result.ok)
        result.data = w_.session().LastData;
    return result;
}

ReaderToolsArea::ReaderToolsArea(TfPrincipale& window, Tdm01& module)
    : prompter(std::make_unique<WindowPrompter>(window.Prompter)), servers(window, module), tunnel(window)
{
}

ReaderToolsArea::~ReaderToolsArea() = default;

void TfPrincipale::setupReaderTools()
{
    Ui::TfPrincipale& f = *ui;
    readerTools_ = std::make_unique<ReaderToolsArea>(*this, *dm01_);
    ReaderToolsArea& a = *readerTools_;
    platform::Prompter& asks = *a.prompter;
    const auto logLines = [this](readertools::ToolController& tool) {
        connect(&tool, &readertools::ToolController::debugLine, this,
                [this](const QString& t) { LogDebug(t); });
        connect(&tool, &readertools::ToolController::statusLine, this,
                [this](const QString& t) { ShowStatus(t); });
    };

    readertools::ScreenTab::Controls screen;
    screen.Edit1 = f.Edit1;
    screen.lLen = f.lLen;
    screen.cBgColor = f.cBgColor;
    screen.JvSpinEdit2 = f.JvSpinEdit2;
    screen.bSendMsg = f.bSendMsg;
    screen.JvFilenameEdit1 = f.JvFilenameEdit1;
    screen.JvFilenameEdit1Browse = f.JvFilenameEdit1Browse;
    screen.Edit3 = f.Edit3;
    screen.JvSpinEdit3 = f.JvSpinEdit3;
    screen.bSendFile = f.bSendFile;
    screen.jpFile = f.jpFile;
    screen.Edit2 = f.Edit2;
    screen.JvSpinEdit1 = f.JvSpinEdit1;
    screen.bShowPict = f.bShowPict;
    screen.bDelFile = f.bDelFile;
    screen.cbBip = f.cbBip;
    a.screen = std::make_unique<readertools::ScreenTab>(screen, *runner_, asks);
    a.screen->setConsoleActions(mediator_.get());
    logLines(*a.screen);

    readertools::CardTestGroup::Controls card;
    card.bTestRW = f.bTestRW;
    card.eNBRW = f.eNBRW;
    card.cbStopFail = f.cbStopFail;
    card.cWOk = f.cWOk;
    card.cWErr = f.cWErr;
    card.cROk = f.cROk;
    card.cRErr = f.cRErr;
    card.rwGrid = f.rwGrid;
    card.GroupBox7 = f.GroupBox7;
    card.cbVersionAuto = f.cbVersionAuto;
    card.rgGacheNone = f.rgGache_0;
    card.rgGacheOk = f.rgGache_1;
    a.cardTests = std::make_unique<readertools::CardTestGroup>(card, *runner_, asks);
    mediator_->areas.cardTests = a.cardTests.get();
    logLines(*a.cardTests);
    // The dispatcher tells the run's replies from other card replies by the steps left.
    connect(a.cardTests.get(), &readertools::CardTestGroup::stepsLeft, &a,
            [this](int steps) { session_->TestsRemaining = steps; });
    connect(a.cardTests.get(), &readertools::CardTestGroup::longRunConfirmed, &a, [this] {
        session_->LogFileName = NewLogFileName(QTime::currentTime());
        SkinSet1->setActive(false);
    });

    // Which link the current reader has open decides the echo's way; set
    // before the tab's own handler of the echo button runs.
    const auto linkState = [this] {
        readerTools_->loopTests->setReaderLinkOpen(dm01_->tcpLink().isOpen() ||
                                                   dm01_->serialLink().isOpen() || dm01_->usbLink().isOpen());
    };
    connect(f.btstEcho, &QPushButton::clicked, &a, linkState);
    readertools::LoopTestsTab::Controls loops;
    loops.pTests = f.pTests;
    loops.spnTestsBcl = f.spnTestsBcl;
    loops.spnTestsBclDelay = f.spnTestsBclDelay;
    loops.cbTestsBclCde = f.cbTestsBclCde;
    loops.lTestsCommande = f.lTestsCommande;
    loops.lTestsDatas = f.lTestsDatas;
    loops.Label40 = f.Label40;
    loops.Label41 = f.Label41;
    loops.btnTestsBcl = f.btnTestsBcl;
    loops.btnFastTestsBcl = f.btnFastTestsBcl;
    loops.spnEchoCnt = f.spnEchoCnt;
    loops.spnEchoDelay = f.spnEchoDelay;
    loops.spnEchoLen = f.spnEchoLen;
    loops.cbEchoUDP = f.cbEchoUDP;
    loops.lEchoOk = f.lEchoOk;
    loops.lEchoErr = f.lEchoErr;
    loops.btstEcho = f.btstEcho;
    loops.spnUDP = f.spnUDP;
    loops.JvSpinEdit4 = f.JvSpinEdit4;
    loops.Label32 = f.Label32;
    loops.Label33 = f.Label33;
    loops.Label34 = f.Label34;
    loops.btstUDP = f.btstUDP;
    loops.cbStopFailEcho = f.cbStopFailEcho;
    loops.cbEndSound = f.cbEndSound;
    loops.Button1 = f.Button1;
    loops.cbVersionAuto = f.cbVersionAuto;
    loops.eMac = f.eMac;
    a.loopTests = std::make_unique<readertools::LoopTestsTab>(loops, *runner_, &a.tunnel, asks);
    a.loopTests->setConsoleActions(mediator_.get());
    logLines(*a.loopTests);
    connect(a.loopTests.get(), &readertools::LoopTestsTab::listingCheckChanged, this,
            &TfPrincipale::setListingCheck);

    // The version the tab sees is the window's at each click; set first.
    const auto version = [this] { readerTools_->ble->setReaderVersion(versionConfig().CurrentVersion()); };
    connect(f.btnGetLevelBLE, &QPushButton::clicked, &a, version);
    connect(f.btnSetLevelBLEAA, &QPushButton::clicked, &a, version);
    readertools::BleTab::Controls ble;
    ble.jvSpinBLE_H = f.jvSpinBLE_H;
    ble.jvSpinBLE_L = f.jvSpinBLE_L;
    ble.Label43 = f.Label43;
    ble.Label44 = f.Label44;
    ble.JvTrackBar1 = f.JvTrackBar1;
    ble.btnSetLevelBLEAA = f.btnSetLevelBLEAA;
    ble.btnGetLevelBLE = f.btnGetLevelBLE;
    ble.mmoBle = f.mmoBle;
    ble.eNumLect = f.eNumLect;
    ble.JvSpecialProgress1 = f.JvSpecialProgress1;
    a.ble = std::make_unique<readertools::BleTab>(ble, *runner_, asks);
    a.ble->setMemoWriter([this](const QString& line) { appendMemo(ui->mmoBle, line); });
    logLines(*a.ble);
    connect(this, &TfPrincipale::bluetoothLevelDue, &a, [this, version] {
        version();
        readerTools_->ble->btnGetLevelBLEClick();
    });

    readertools::PassageTab::Controls passage;
    passage.btnPassMem = f.btnPassMem;
    passage.btnPassRaz = f.btnPassRaz;
    passage.Button14 = f.Button14;
    passage.btnPassGet = f.btnPassGet;
    passage.btnPassReadRTC = f.btnPassReadRTC;
    passage.btnPassWriteRTC = f.btnPassWriteRTC;
    passage.edtPassDate = f.edtPassDate;
    passage.edtPassTime = f.edtPassTime;
    passage.mmoDegrade = f.mmoDegrade;
    passage.cbCfg15 = f.cbCfg15;
    passage.cbCfg16 = f.cbCfg16;
    passage.JvSpecialProgress1 = f.JvSpecialProgress1;
    a.passage = std::make_unique<readertools::PassageTab>(passage, *runner_, asks);
    a.passage->setMemoWriter([this](const QString& line) { appendMemo(ui->mmoDegrade, line); });
    logLines(*a.passage);

    readertools::TcpServerTab::Controls server;
    server.cbTCPSrv = f.cbTCPSrv;
    server.cbUDPSrv = f.cbUDPSrv;
    server.btnTCPGache = f.btnTCPGache;
    server.btnTCPBip = f.btnTCPBip;
    server.btnTCPInfoCarte = f.btnTCPInfoCarte;
    server.cbLogDev2 = f.cbLogDev2;
    server.rgGache = {f.rgGache_0, f.rgGache_1, f.rgGache_2, f.rgGache_3, f.rgGache_4, f.rgGache_5};
    server.JvSpinGache = f.JvSpinGache;
    server.rgGacheMulMinutes = f.rgGacheMul_1;
    a.serverTab = std::make_unique<readertools::TcpServerTab>(server, a.servers);

    // "Version", "reboot" and "bootloader" are the window's own actions;
    // "RAZ Centres", "RAZ Casier", "infos RF" and "IP Config (Q7)" belong to the cards and
    // module areas, which take their actions themselves.
    readertools::ReaderActionsMenu::Controls menu;
    menu.btnSpecial = f.btnSpecial;
    menu.pmReaderActions = f.pmReaderActions;
    menu.Cfglecteurpuce1 = f.Cfglecteurpuce1;
    menu.Cfglecteurtsp1 = f.Cfglecteurtsp1;
    menu.Cfglecteurcran1 = f.Cfglecteurcran1;
    menu.N10readwrite1 = f.N10readwrite1;
    menu.N50readwrite1 = f.N50readwrite1;
    menu.eNBRW = f.eNBRW;
    menu.bTestRW = f.bTestRW;
    menu.JvPageControl1 = f.JvPageControl1;
    menu.rgReader = f.rgReader;
    menu.Button6 = f.Button6;
    menu.Button11 = f.Button11;
    menu.eNumLect = f.eNumLect;
    a.actions = std::make_unique<readertools::ReaderActionsMenu>(menu, *mediator_, asks);
}
