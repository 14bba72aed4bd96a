#pragma once

// The reader tools of the main window: the screen tab, the read/write test,
// the test loops, BLE levels, passage memory and clock, the TCP-server tab
// and the reader actions menu, with what they need of the window.

#include "readertools/ble_tab.h"
#include "readertools/card_test_group.h"
#include "readertools/loop_tests_tab.h"
#include "readertools/passage_tab.h"
#include "readertools/reader_actions_menu.h"
#include "readertools/screen_tab.h"
#include "readertools/tcp_server_tab.h"

#include "link/tdm01.h"
#include "pages/operation.h"
#include "platform/prompter.h"

#include <QObject>

#include <memory>

class TfPrincipale;

class ReaderToolsArea final : public QObject
{
    Q_OBJECT
public:
    // The module's TCP server and UDP server, as the "IP Server" tab switches them.
    class Servers final : public readertools::ServerPort
    {
    public:
        Servers(TfPrincipale& window, Tdm01& module) : w_(window), dm_(module) {}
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
        TfPrincipale& w_;
        Tdm01& dm_;
    };

    // Commands through the UDP tunnel to the module of eMac (the echo test's "UDP").
    class TunnelSender final : public pages::CommandSender
    {
    public:
        explicit TunnelSender(TfPrincipale& window) : w_(window) {}
        pages::CommandResult send(const pages::OperationStep& step) override;

    private:
        TfPrincipale& w_;
    };

    ReaderToolsArea(TfPrincipale& window, Tdm01& module);
    ~ReaderToolsArea() override;

    std::unique_ptr<platform::Prompter> prompter; // asks through the window's Prompter
    Servers servers;
    TunnelSender tunnel;
    std::unique_ptr<readertools::ScreenTab> screen;
    std::unique_ptr<readertools::CardTestGroup> cardTests;
    std::unique_ptr<readertools::LoopTestsTab> loopTests;
    std::unique_ptr<readertools::BleTab> ble;
    std::unique_ptr<readertools::PassageTab> passage;
    std::unique_ptr<readertools::TcpServerTab> serverTab;
    std::unique_ptr<readertools::ReaderActionsMenu> actions;
};
