#pragma once

// The reader tools of the main window: the screen tab, the read/write test,
// the test loops, BLE levels, passage memory and clock, the TCP-server tab
// and the reader actions menu, with what they need of the rest of the console.

#include "readertools/ble_tab.h"
#include "readertools/card_test_group.h"
#include "readertools/loop_tests_tab.h"
#include "readertools/passage_tab.h"
#include "readertools/reader_actions_menu.h"
#include "readertools/screen_tab.h"
#include "readertools/tcp_server_tab.h"

#include "actions/console_actions.h"
#include "link/tdm01.h"
#include "pages/operation.h"
#include "platform/prompter.h"

#include <QObject>

#include <memory>

class ConsoleSession;
class LongRunHost;
class MemoPort;
class ModuleTunnel;
class WindowPort;
struct AreaContext;

namespace Ui
{
class DebugPage;
}

class ReaderToolsArea final : public QObject
{
    Q_OBJECT
public:
    // The module's TCP server and UDP server, as the "IP Server" tab switches them.
    class Servers final : public readertools::ServerPort
    {
    public:
        Servers(Tdm01& module, ModuleTunnel& tunnel, WindowPort& port)
            : dm_(module), tunnel_(tunnel), port_(port)
        {
        }
        bool setTcpServerActive(bool on) override { return dm_.servers().SetTcpServerActive(on, port); }
        bool setUdpServerActive(bool on) override { return dm_.servers().SetUdpServerActive(on, port); }
        [[nodiscard]] bool tcpServerActive() const override { return dm_.servers().TcpServerActive(); }
        [[nodiscard]] int tcpConnectionCount() const override
        {
            return dm_.servers().TcpServerConnectionCount();
        }
        bool sendToLastReader(const pages::CommandBody& command) override;

        // Both servers' port (tests may take another one).
        quint16 port = ReaderServers::kServerPort;

    private:
        Tdm01& dm_;
        ModuleTunnel& tunnel_;
        WindowPort& port_;
    };

    // Commands through the UDP tunnel to the module of eMac (the echo test's "UDP").
    class TunnelSender final : public pages::CommandSender
    {
    public:
        // debug: eData shows the data of each command sent.
        TunnelSender(ModuleTunnel& tunnel, WindowPort& port, Ui::DebugPage& debug)
            : tunnel_(tunnel), port_(port), debug_(debug)
        {
        }
        pages::CommandResult send(const pages::OperationStep& step) override;

    private:
        ModuleTunnel& tunnel_;
        WindowPort& port_;
        Ui::DebugPage& debug_;
    };

    // tunnel: the module area's UDP tunnel and TCP-server sends; memos: the
    // BLE and passage memos' lines; longRun: what a long read/write run
    // starts in the window.
    ReaderToolsArea(const AreaContext& context, ModuleTunnel& tunnel, MemoPort& memos, LongRunHost& longRun);
    ~ReaderToolsArea() override;

    std::unique_ptr<platform::Prompter> prompter; // asks through the window's prompter
    Servers servers;
    TunnelSender tunnel;
    std::unique_ptr<readertools::ScreenTab> screen;
    std::unique_ptr<readertools::CardTestGroup> cardTests;
    std::unique_ptr<readertools::LoopTestsTab> loopTests;
    std::unique_ptr<readertools::BleTab> ble;
    std::unique_ptr<readertools::PassageTab> passage;
    std::unique_ptr<readertools::TcpServerTab> serverTab;
    std::unique_ptr<readertools::ReaderActionsMenu> actions;

public slots:
    // The version read calls for the BLE level read: with the version just read.
    void readBluetoothLevel();

private:
    // A tool's log and status lines go to the console's.
    void logLines(readertools::ToolController& tool);
    // The reader's version as the version area holds it, into the BLE tab.
    void takeReaderVersion();

    actions::ConsoleActions& console_;
    WindowPort& port_;
};
