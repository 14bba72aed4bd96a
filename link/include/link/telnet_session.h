#pragma once

#include "link/console_port.h"
#include "link/module_pause.h"
#include "link/telnet_client.h"

#include <QObject>
#include <QTimer>

// The Telnet session with the reader's serial-to-Ethernet module
// (IdTelnet1), and the wait for the module's reboot once it ends (TimerXport,
// 4000 ms, one-shot).
class TelnetSession : public QObject
{
    Q_OBJECT
public:
    TelnetSession(ConsolePort& console, ModulePause& pause, QObject* parent = nullptr);
    ~TelnetSession() override;

    [[nodiscard]] TelnetClient& client() { return IdTelnet1; }
    // Module reboot wait.
    void startXportWait() { TimerXport.start(); }
    [[nodiscard]] const QTimer& xportTimer() const { return TimerXport; }
    void setXportWaitInterval(int ms) { TimerXport.setInterval(ms); }

    // Event handlers (run by their events).
    void IdTelnet1Status(int code, const QString& text);
    void TimerXportTimer();

signals:
    // Text from the module's Telnet session.
    void telnetDataArrived(const QByteArray& data);
    // The session opened (true) or ended (false): eTelNet, bSendTelNet and
    // the gbLectIP caption follow it.
    void telnetSessionChanged(bool connected);
    // The session ended: the address typed in eAddrIPNew becomes the reader's.
    void newReaderAddressDue();
    // TimerXport: the module's reboot wait is over.
    void xportRebootWaited();

private:
    ConsolePort& console_;
    ModulePause& pause_;
    TelnetClient IdTelnet1;
    QTimer TimerXport;
};
