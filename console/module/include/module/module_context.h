#pragma once

// What the module's set-up and the tab "UDP client" share: the services they
// are given, and the log, status line, alerts, pauses and pings through them.

#include "actions/console_actions.h"
#include "module/tunnel_sender.h"

#include "pages/operation.h"

#include <QString>

#include <functional>

class TelnetClient;

namespace platform
{
class Pinger;
class Prompter;
} // namespace platform

namespace module
{

class IpWizard;

// The reader's TCP link as the module's reboot wait uses it.
class ReaderTcpLink
{
public:
    virtual ~ReaderTcpLink() = default;
    virtual bool connect(const QString& address) = 0;
    // The link is up, to that address.
    [[nodiscard]] virtual bool connectedTo(const QString& address) const = 0;
    virtual void close() = 0;
    virtual void stopPingWatch() = 0;
};

struct ModuleServices {
    pages::CommandSender* link = nullptr; // the current reader's link ("send")
    TunnelSender* tunnel = nullptr;       // "send UDP" and the steps
    TelnetClient* telnet = nullptr;
    platform::Pinger* pinger = nullptr;
    platform::Prompter* prompter = nullptr;
    int pingTimeoutMs = 1500;

    // The log, status line, pauses and the reader side of the console.
    actions::ConsoleActions* console = nullptr;
    ReaderTcpLink* tcp = nullptr; // of the reboot wait

    std::function<qint64()> nowMs; // a monotonic clock (default: the controller's own)

    // Shows the wizard; its result (QDialog::Accepted or not): the window runs it
    // modally, tests drive it.
    std::function<int(IpWizard&)> runWizard;
};

inline constexpr quint32 kGreen = 0x008000;
inline constexpr quint32 kConsumedGreen = 0x008A00;
inline constexpr quint32 kOrange = 0x4080FF;
inline constexpr quint32 kYellow = 0x00FFFF;
inline constexpr quint32 kLightRed = 0xAAAAFF;
inline constexpr auto kIdleCaption = "Lecteur IP - configuration";

// Held by both controllers of the module area.
class ModuleContext
{
public:
    explicit ModuleContext(ModuleServices services) : s_(std::move(services)) {}

    [[nodiscard]] const ModuleServices& services() const { return s_; }

    void log(const QString& text, bool raw = false) const;
    void status(const QString& text) const;
    void alert(const QString& header, const QString& text, quint32 colour, int seconds) const;
    void pause(int ms) const;
    // One echo within the ping time-out; logged, and alerted when it fails.
    [[nodiscard]] bool ping(const QString& address) const;

private:
    ModuleServices s_;
};

} // namespace module
