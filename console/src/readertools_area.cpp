// The reader tools of the main window: their controllers built on the
// window's widgets, the command runner and the window's prompter.
#include "readertools_area.h"
#include "area_context.h"
#include "console_mediator.h"
#include "long_run_host.h"
#include "main_forms.h"
#include "memo_port.h"
#include "module_tunnel.h"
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
        debug_.eData->setText(c.dataText());
    const QString reader = QString::number(c.reader ? *c.reader : port_.readerNumber());
    QElapsedTimer clock;
    clock.start();
    // Its data is its own reply's.
    pages::CommandResult result = tunnel_.Command(reader, noData, hex2(c.ins), hex2(c.p1), hex2(c.p2),
                                                  QString::number(c.p3), c.dataText());
    result.elapsedMs = clock.elapsed();
    return result;
}

ReaderToolsArea::ReaderToolsArea(const AreaContext& context, ModuleTunnel& moduleTunnel, MemoPort& memos,
                                 LongRunHost& longRun)
    : prompter(std::make_unique<WindowPrompter>(context.prompter)),
      servers(context.module, moduleTunnel, context.port),
      tunnel(moduleTunnel, context.port, context.forms.debug()), console_(context.actions),
      port_(context.port)
{
    Ui::TfPrincipale& f = context.forms;
    ConsoleMediator& mediator = context.actions;
    CommandRunner& runner = context.runner;
    platform::Prompter& asks = *prompter;

    screen = std::make_unique<readertools::ScreenTab>(f.display(), f.options(), runner, asks);
    screen->setConsoleActions(&mediator);
    logLines(*screen);

    cardTests = std::make_unique<readertools::CardTestGroup>(f.cards(), f.options(), runner, asks);
    cardTests->setConsoleActions(&mediator);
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
    loopTests = std::make_unique<readertools::LoopTestsTab>(
        readertools::LoopTestsTab::Pages{f.tests(), f.options(), f.udpClient()}, runner, &tunnel, asks);
    loopTests->setConsoleActions(&mediator);
    loopTests->setLastOutcome([&runner] { return runner.replyOk(); });
    connect(loopTests.get(), &readertools::LoopTestsTab::testsRemainingCleared, this,
            [&s = context.session] { s.TestsRemaining = -1; });
    logLines(*loopTests);
    connect(loopTests.get(), &readertools::LoopTestsTab::listingCheckChanged, this,
            [&m = context.module](bool check) { m.usbListing().setListingCheck(check); });

    // The version the tab sees is the window's at each click; set first.
    connect(f.btnGetLevelBLE, &QPushButton::clicked, this, &ReaderToolsArea::takeReaderVersion);
    connect(f.btnSetLevelBLEAA, &QPushButton::clicked, this, &ReaderToolsArea::takeReaderVersion);
    ble = std::make_unique<readertools::BleTab>(f.ble(), f.readers(), runner, asks);
    ble->setConsoleActions(&mediator);
    ble->setMemoWriter([&sink = memos, m = f.mmoBle](const QString& line) { sink.appendMemoLine(m, line); });
    logLines(*ble);

    passage = std::make_unique<readertools::PassageTab>(
        readertools::PassageTab::Pages{f.passage(), f.configNetwork(), f.readers()}, runner, asks);
    passage->setConsoleActions(&mediator);
    passage->setMemoWriter(
        [&sink = memos, m = f.mmoDegrade](const QString& line) { sink.appendMemoLine(m, line); });
    logLines(*passage);

    serverTab = std::make_unique<readertools::TcpServerTab>(
        readertools::TcpServerTab::Pages{f.ipServer(), f.debug(), f.options()}, servers);
    serverTab->setConsoleActions(&mediator);

    // "Version", "reboot" and "bootloader" are the window's own actions;
    // "RAZ Centres", "RAZ Casier", "infos RF" and "IP Config (Q7)" belong to the cards and
    // module areas, which take their actions themselves.
    actions = std::make_unique<readertools::ReaderActionsMenu>(
        readertools::ReaderActionsMenu::Pages{f.frame(), f.readers(), f.cards()}, mediator, asks);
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
