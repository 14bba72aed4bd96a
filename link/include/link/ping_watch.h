#pragma once

#include "link/console_port.h"
#include "link/tcp_link.h"

#include "platform/pinger.h"

#include <QObject>
#include <QTimer>

#include <memory>

// The ping of the IP reader, and its watch (TimerPing, 2000 ms) while the
// TCP client is connected: a reader that stops answering is reported once
// and the watch stops.
class PingWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPingTimeoutMs = 1500;
    static constexpr int kPingDataBytes = 56;

    PingWatch(ConsolePort& console, std::unique_ptr<platform::Pinger> pinger, const TcpLink& reader,
              QObject* parent = nullptr);

    bool PingReader(const QString& address);
    // The echo itself, without the log lines and the alert of PingReader.
    [[nodiscard]] platform::Pinger& PingService() { return *pinger_; }

    void start() { TimerPing.start(); }
    void stop() { TimerPing.stop(); }
    [[nodiscard]] const QTimer& timer() const { return TimerPing; }
    void setInterval(int ms) { TimerPing.setInterval(ms); }

    // Event handler (run by the timer).
    void TimerPingTimer();

private:
    ConsolePort& console_;
    std::unique_ptr<platform::Pinger> pinger_;
    const TcpLink& reader_;
    QTimer TimerPing;
};
