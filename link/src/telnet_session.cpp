// Telnet session with the serial-to-Ethernet module.
#include "link/telnet_session.h"

TelnetSession::TelnetSession(ConsolePort& console, ModulePause& pause, QObject* parent)
    : QObject(parent), console_(console), pause_(pause)
{
    // Started when the session ends; its single timeout signals that the module has had time to
    // reboot.
    TimerXport.setInterval(4000);
    TimerXport.setSingleShot(true);
    TimerXport.setTimerType(Qt::PreciseTimer);
    connect(&TimerXport, &QTimer::timeout, this, &TelnetSession::TimerXportTimer);

    connect(&IdTelnet1, &TelnetClient::status, this, &TelnetSession::IdTelnet1Status);
    // Each Telnet command byte goes to the debug log as "#" and its code.
    connect(&IdTelnet1, &TelnetClient::telnetCommand, this,
            [this](int code) { console_.logDebug(QStringLiteral("#") + QString::number(code), true); });
    connect(&IdTelnet1, &TelnetClient::dataAvailable, this, &TelnetSession::telnetDataArrived);
}

TelnetSession::~TelnetSession()
{
    // The client closes as it goes: its events must not reach a half-destroyed session.
    QObject::disconnect(&IdTelnet1, nullptr, this, nullptr);
}

void TelnetSession::IdTelnet1Status(int code, const QString& text)
{
    console_.logDebug(QString::number(code) + QStringLiteral("*") + text, true);
    if (code == TelnetClient::Connected) {
        emit telnetSessionChanged(true);
    } else if (code == TelnetClient::Disconnected) {
        console_.showDesktopAlert(QStringLiteral("Configuration xport"),
                                  QStringLiteral(" Attente reboot xport . . ."), 0xBCEDBC, 8, 1);
        pause_.wait(500);
        emit telnetSessionChanged(false);
        console_.showStatus(QStringLiteral("Telnet terminé, attente reboot xport..."));
        console_.logDebug(QStringLiteral("-ARX attente reboot xport..."));
        emit newReaderAddressDue();
        TimerXport.start();
    }
}

void TelnetSession::TimerXportTimer()
{
    // Stopping a single-shot timer that has fired is harmless; xportRebootWaited comes once per
    // start.
    TimerXport.stop();
    emit xportRebootWaited();
}
