#pragma once

// The module area: the serial-to-Ethernet module's set-up over Telnet (group
// "Q6 : Lecteur IP - configuration"), the tab "UDP client" and the sends
// through the modules' UDP tunnel and to the TCP server's readers.

#include <memory>

struct AreaContext;
class CommandRunner;
class ConsoleMediator;
class ModuleTunnel;
class ReplyFollowUp;
class WindowPort;

namespace Ui
{
class TfPrincipale;
}

namespace module
{
class ModuleSetupController;
class UdpClientController;
} // namespace module

namespace platform
{
class Prompter;
}

class ModuleArea
{
public:
    // replies: the window's part in the tunnel's replies.
    ModuleArea(const AreaContext& context, ReplyFollowUp& replies);
    ~ModuleArea();
    ModuleArea(const ModuleArea&) = delete;
    ModuleArea& operator=(const ModuleArea&) = delete;

    [[nodiscard]] module::UdpClientController& udpClient() { return *udpClient_; }
    [[nodiscard]] ModuleTunnel& tunnel() { return *tunnel_; }

    // "6. Scan": back to the first page, then the scan of the modules.
    void scanModules();

private:
    class TunnelHost;
    class TcpLink;
    // The module's reboot wait, once it is due and no command is in flight.
    void runDueRebootWait(const CommandRunner& runner);

    Ui::TfPrincipale& forms_;
    WindowPort& port_;
    ConsoleMediator& actions_;
    std::unique_ptr<platform::Prompter> prompter_;
    std::unique_ptr<TunnelHost> tunnelHost_;
    std::unique_ptr<TcpLink> tcp_;
    std::unique_ptr<ModuleTunnel> tunnel_;
    std::unique_ptr<module::ModuleSetupController> setup_;
    std::unique_ptr<module::UdpClientController> udpClient_;
    bool rebootWaitDue_ = false;
};
