#pragma once

// What the window holds for its module area: the tunnel sender, the area's
// controller and the services they ask through.

#include "module_tunnel.h"

#include "module/module_controller.h"
#include "platform/prompter.h"

#include <memory>

class TfPrincipale;
class Tdm01;

// The window's reader TCP link, as the module's reboot wait uses it.
class WindowTcpLink final : public module::ReaderTcpLink
{
public:
    WindowTcpLink(TfPrincipale& window, Tdm01& module) : w_(window), dm_(module) {}
    bool connect(const QString& address) override;
    [[nodiscard]] bool connectedTo(const QString& address) const override;
    void close() override;
    void stopPingWatch() override;

private:
    TfPrincipale& w_;
    Tdm01& dm_;
};

// The window as the tunnel's sends need it.
class WindowTunnelHost final : public ModuleTunnel::Host
{
public:
    explicit WindowTunnelHost(TfPrincipale& window) : w_(window) {}
    void commandTimed(int ins, qint64 ms) override;
    void leaveReaderLink() override;
    void dispatchQueuedReplies() override;
    [[nodiscard]] platform::Prompter* prompter() const override;
    [[nodiscard]] const platform::NetworkInfo* network() const override;

private:
    TfPrincipale& w_;
};

struct ModuleArea {
    std::unique_ptr<platform::Prompter> prompter;
    std::unique_ptr<WindowTunnelHost> tunnelHost;
    std::unique_ptr<WindowTcpLink> tcp;
    std::unique_ptr<ModuleTunnel> tunnel;
    std::unique_ptr<module::ModuleController> controller;
};
