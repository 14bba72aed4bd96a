// Ping of the IP reader and its watch.
#include "link/ping_watch.h"

PingWatch::PingWatch(ConsolePort& console, std::unique_ptr<platform::Pinger> pinger, const TcpLink& reader,
                     QObject* parent)
    : QObject(parent), console_(console), pinger_(std::move(pinger)), reader_(reader)
{
    // Every 2000 ms the reader's address is pinged; a failure stops the timer, so pinging resumes
    // only when TimerPing is started again.
    TimerPing.setInterval(2000);
    TimerPing.setTimerType(Qt::PreciseTimer);
    connect(&TimerPing, &QTimer::timeout, this, &PingWatch::TimerPingTimer);
}

bool PingWatch::PingReader(const QString& address)
{
    // No value means the ping could not be run at all. Only a count of exactly 1 counts as an
    // answer, so 0 or any other count raises the desktop alert.
    const std::optional<int> count = pinger_->ping(address, kPingTimeoutMs, kPingDataBytes);
    if (!count) {
        console_.logDebug(QStringLiteral(" err ping"));
        return false;
    }
    if (*count == 1) {
        console_.logDebug(QStringLiteral("-(") + address + QStringLiteral(")-test ping ok"));
        return true;
    }
    console_.logDebug(QStringLiteral("-(") + address + QStringLiteral(")-erreur, ping=") +
                      QString::number(*count));
    console_.showDesktopAlert(QStringLiteral("Ping"), QStringLiteral("pas de réponse de ") + address,
                              0x4080FF, 2, 1);
    return false;
}

void PingWatch::TimerPingTimer()
{
    // A failed ping, whether it could not run or got no answer, shows the status once and stops
    // the timer, so the message does not repeat every two seconds.
    if (!PingReader(reader_.address())) {
        console_.showStatus(QStringLiteral("* plus de réponse du lecteur ip *"));
        TimerPing.stop();
    }
}
