// The reader tools of the main window: their controllers built on the
// window's widgets, the command runner and the window's prompter.
#include "readertools_area.h"
#include "area_context.h"
#include "console_mediator.h"
#include "long_run_host.h"
#include "memo_port.h"
#include "module_tunnel.h"
#include "ui_tfprincipale.h"
#include "window_prompter.h"

#include "runner/command_runner.h"
#include "runner/window_port.h"
#include "session/console_session.h"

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
    return tunnel_.SendServerCommand(QString::number(port_.readerNumber()), hex2(command.ins),
                                     hex2(command.p1), hex2(command.p2), QString::number(command.p3), true,
                                     nullptr, QString());
}

pages::CommandResult ReaderToolsArea::TunnelSender::send(const pages::OperationStep& step)
{
    const pages::CommandBody& c = step.command;
    if (step.pauseBefore.count() > 0)
        port_.delay(static_cast<int>(step.pauseBefore.count()));
    const bool noData = c.data.isEmpty();
    if (!noData)
        eData_->setText(c.dataText());
    const QString reader = QString::number(c.reader ? *c.reader : port_.readerNumber());
    pages::CommandResult result;
    QElapsedTimer clock;
    clock.start();
    result.ok = tunnel_.SendCommand(reader, noData, hex2(c.ins), hex2(c.p1), hex2(c.p2),
                                    QString::number(c.p3), c.dataText());
    result.elapsedMs = clock.elapsed();
    if (result.ok)
        result.data = session_.LastData;
    return result;
}

ReaderToolsArea::ReaderToolsArea(const AreaContext& context, ModuleTunnel& moduleTunnel, MemoPort& memos,
                                 LongRunHost& longRun)
    : prompter(std::make_unique<WindowPrompter>(context.prompter)),
      servers(context.module, moduleTunnel, context.port),
      tunnel(moduleTunnel, context.port, context.session, context.forms.eData), console_(context.actions),
      port_(context.port)
{
    Ui::TfPrincipale& f = context.forms;
    ConsoleMediator& mediator = context.actions;
    CommandRunner& runner = context.runner;
    platform::Prompter& asks = *prompter;

    readertools::ScreenTab::Controls screenControls;
    screenControls.Edit1 = f.Edit1;
    screenControls.lLen = f.lLen;
    screenControls.cBgColor = f.cBgColor;
    screenControls.JvSpinEdit2 = f.JvSpinEdit2;
    screenControls.bSendMsg = f.bSendMsg;
    screenControls.JvFilenameEdit1 = f.JvFilenameEdit1;
    screenControls.JvFilenameEdit1Browse = f.JvFilenameEdit1Browse;
    screenControls.Edit3 = f.Edit3;
    screenControls.JvSpinEdit3 = f.JvSpinEdit3;
    screenControls.bSendFile = f.bSendFile;
    screenControls.jpFile = f.jpFile;
    screenControls.Edit2 = f.Edit2;
    screenControls.JvSpinEdit1 = f.JvSpinEdit1;
    screenControls.bShowPict = f.bShowPict;
    screenControls.bDelFile = f.bDelFile;
    screenControls.cbBip = f.cbBip;
    screen = std::make_unique<readertools::ScreenTab>(screenControls, runner, asks);
    screen->setConsoleActions(&mediator);
    logLines(*screen);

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
    cardTests = std::make_unique<readertools::CardTestGroup>(card, runner, asks);
    mediator.areas.cardTests = cardTests.get();
    logLines(*cardTests);
    // The dispatcher tells the run's replies from other card replies by the steps left.
    connect(cardTests.get(), &readertools::CardTestGroup::stepsLeft, this,
            [&s = context.session](int steps) { s.TestsRemaining = steps; });
    connect(cardTests.get(), &readertools::CardTestGroup::longRunConfirmed, this,
            [&host = longRun] { host.longRunStarted(); });

    // Which link the current reader has open decides the echo's way; set
    // before the tab's own handler of the echo button runs.
    const auto linkState = [this, &m = context.module] {
        loopTests->setReaderLinkOpen(m.tcpLink().isOpen() || m.serialLink().isOpen() || m.usbLink().isOpen());
    };
    connect(f.btstEcho, &QPushButton::clicked, this, linkState);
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
    loopTests = std::make_unique<readertools::LoopTestsTab>(loops, runner, &tunnel, asks);
    loopTests->setConsoleActions(&mediator);
    logLines(*loopTests);
    connect(loopTests.get(), &readertools::LoopTestsTab::listingCheckChanged, this,
            [&m = context.module](bool check) { m.usbListing().setListingCheck(check); });

    // The version the tab sees is the window's at each click; set first.
    connect(f.btnGetLevelBLE, &QPushButton::clicked, this, &ReaderToolsArea::takeReaderVersion);
    connect(f.btnSetLevelBLEAA, &QPushButton::clicked, this, &ReaderToolsArea::takeReaderVersion);
    readertools::BleTab::Controls bleControls;
    bleControls.jvSpinBLE_H = f.jvSpinBLE_H;
    bleControls.jvSpinBLE_L = f.jvSpinBLE_L;
    bleControls.Label43 = f.Label43;
    bleControls.Label44 = f.Label44;
    bleControls.JvTrackBar1 = f.JvTrackBar1;
    bleControls.btnSetLevelBLEAA = f.btnSetLevelBLEAA;
    bleControls.btnGetLevelBLE = f.btnGetLevelBLE;
    bleControls.mmoBle = f.mmoBle;
    bleControls.eNumLect = f.eNumLect;
    bleControls.JvSpecialProgress1 = f.JvSpecialProgress1;
    ble = std::make_unique<readertools::BleTab>(bleControls, runner, asks);
    ble->setMemoWriter([&sink = memos, m = f.mmoBle](const QString& line) { sink.appendMemoLine(m, line); });
    logLines(*ble);

    readertools::PassageTab::Controls passageControls;
    passageControls.btnPassMem = f.btnPassMem;
    passageControls.btnPassRaz = f.btnPassRaz;
    passageControls.Button14 = f.Button14;
    passageControls.btnPassGet = f.btnPassGet;
    passageControls.btnPassReadRTC = f.btnPassReadRTC;
    passageControls.btnPassWriteRTC = f.btnPassWriteRTC;
    passageControls.edtPassDate = f.edtPassDate;
    passageControls.edtPassTime = f.edtPassTime;
    passageControls.mmoDegrade = f.mmoDegrade;
    passageControls.cbCfg15 = f.cbCfg15;
    passageControls.cbCfg16 = f.cbCfg16;
    passageControls.JvSpecialProgress1 = f.JvSpecialProgress1;
    passage = std::make_unique<readertools::PassageTab>(passageControls, runner, asks);
    passage->setMemoWriter(
        [&sink = memos, m = f.mmoDegrade](const QString& line) { sink.appendMemoLine(m, line); });
    logLines(*passage);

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
    serverTab = std::make_unique<readertools::TcpServerTab>(server, servers);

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
    actions = std::make_unique<readertools::ReaderActionsMenu>(menu, mediator, asks);
}

ReaderToolsArea::~ReaderToolsArea() = default;

void ReaderToolsArea::logLines(readertools::ToolController& tool)
{
    connect(&tool, &readertools::ToolController::debugLine, this,
            [this](const QString& t) { port_.logDebug(t, false); });
    connect(&tool, &readertools::ToolController::statusLine, this,
            [this](const QString& t) { port_.showStatus(t); });
}

void ReaderToolsArea::takeReaderVersion()
{
    ble->setReaderVersion(console_.readerVersion());
}

void ReaderToolsArea::readBluetoothLevel()
{
    takeReaderVersion();
    ble->btnGetLevelBLEClick();
}
