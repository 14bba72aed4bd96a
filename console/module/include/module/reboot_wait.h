#pragma once

// Waiting for the serial-to-Ethernet module after its set-up: it reboots, and
// its transparent TCP port is reached again on its (possibly new) address.

#include <QString>

#include <functional>

namespace module
{

struct RebootWaitSteps {
    std::function<bool(const QString&)> ping;    // one echo, true on a reply
    std::function<bool()> isConnected;           // the TCP link is up already
    std::function<bool(const QString&)> connect; // connects the TCP link there
    std::function<void()> closeSocket;           // after an attempt that failed
    std::function<void(int)> pause;              // pumps messages meanwhile
    std::function<qint64()> nowMs;               // a monotonic clock
    std::function<void(const QString&)> log;
};

inline constexpr int kRebootWaitMs = 15000;
inline constexpr int kRebootRetryPauseMs = 500;

// Pings address until it answers and the TCP link connects, or limitMs passed.
// Logs "-ARX connecté, listage..." on success and one "-ARX pas de réponse,
// attente..." per failed attempt. True when connected.
[[nodiscard]] bool WaitForModule(const QString& address, const RebootWaitSteps& steps,
                                 int limitMs = kRebootWaitMs);

} // namespace module
