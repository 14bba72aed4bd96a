#pragma once

#include "readertools/tool_controller.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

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
    struct Controls {
        QCheckBox* cbTCPSrv = nullptr;
        QCheckBox* cbUDPSrv = nullptr;
        QPushButton* btnTCPGache = nullptr;
        QPushButton* btnTCPBip = nullptr;
        QPushButton* btnTCPInfoCarte = nullptr;
        QCheckBox* cbLogDev2 = nullptr;
        // Strike options of the main page: rgGache items 0..5, the time and its unit.
        QList<QRadioButton*> rgGache;
        QSpinBox* JvSpinGache = nullptr;
        QRadioButton* rgGacheMulMinutes = nullptr; // rgGacheMul "mn"
    };

    TcpServerTab(const Controls& controls, ServerPort& server, QObject* parent = nullptr);

public slots:
    void cbTCPSrvClick();
    void cbUDPSrvClick();
    void btnTCPBipClick();
    void btnTCPGacheClick();
    void btnTCPInfoCarteClick();

private:
    [[nodiscard]] bool readerConnected() const;

    Controls c_;
    ServerPort& server_;
};

} // namespace readertools
