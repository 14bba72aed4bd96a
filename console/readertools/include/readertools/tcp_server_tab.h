#pragma once

#include "readertools/tool_controller.h"

namespace Ui
{
class DebugPage;
class IpServerPage;
class OptionsPage;
} // namespace Ui

namespace readertools
{

// The console's TCP server on 8889 and its UDP server, as the tab sees them.
class ServerPort
{
public:
    virtual ~ServerPort() = default;
    // Switch on or off; false when switching on failed.
    virtual bool setTcpServerActive(bool on) = 0;
    virtual bool setUdpServerActive(bool on) = 0;
    [[nodiscard]] virtual bool tcpServerActive() const = 0;
    [[nodiscard]] virtual int tcpConnectionCount() const = 0;
    // SendTcpServerCommand: the command, without data, to the reader that
    // connected last; true when its reply was good.
    virtual bool sendToLastReader(const pages::CommandBody& command) = 0;
};

// The tab "IP Server": the two server boxes and three test commands for the
// reader connected to the TCP server.
class TcpServerTab : public QObject
{
    Q_OBJECT
public:
    // ipServer: the tab; debug: cbLogDev2, which follows the TCP box;
    // options: the strike options, rgGache, JvSpinGache and rgGacheMul.
    struct Pages {
        Ui::IpServerPage& ipServer;
        Ui::DebugPage& debug;
        Ui::OptionsPage& options;
    };

    TcpServerTab(const Pages& pages, ServerPort& server, QObject* parent = nullptr);
    // What the rest of the console answers (unset: no update refuses the commands).
    void setConsoleActions(actions::ConsoleActions* actions) { actions_ = actions; }
    // A firmware update refuses the control `what`.
    [[nodiscard]] bool refusedDuringUpdate(const QString& what);

public slots:
    void cbTCPSrvClick();
    void cbUDPSrvClick();
    void btnTCPBipClick();
    void btnTCPGacheClick();
    void btnTCPInfoCarteClick();

private:
    [[nodiscard]] bool readerConnected() const;

    Pages pages_;
    ServerPort& server_;
    actions::ConsoleActions* actions_ = nullptr;
};

} // namespace readertools
