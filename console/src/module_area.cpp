/*
 * Builds the module area from the window's shared context: a tunnel over the modules' UDP
 * broadcast, a TCP link wrapper, and one set of module services shared by the set-up and UDP
 * client controllers. The two nested classes adapt the session, the window's prompter and network
 * info, the command runner and the module to the interfaces that the tunnel and the reboot wait
 * call. The Telnet session's signals drive the set-up controller. Its reboot wait is held back
 * while the command runner is busy and runs once a command has ended. The UDP client controller is
 * registered with the console's actions for as long as this area lives.
 */
#include "module_area.h"
#include "area_context.h"
#include "console_mediator.h"
#include "module_tunnel.h"
#include "reply_follow_up.h"
#include "ui_tfprincipale.h"
#include "window_prompter.h"

#include "module/module_setup_controller.h"
#include "module/udp_client_controller.h"

#include "link/tdm01.h"
#include "runner/command_runner.h"
#include "runner/window_port.h"
#include "session/console_session.h"

// The session and the window as the tunnel's sends need them.
class ModuleArea::TunnelHost final : public ModuleTunnel::Host
{
public:
    // Prompter and network are held as references to the context's own members, so each call reads
    // their value at that moment; the context must outlive this host.
    TunnelHost(const AreaContext& context, ReplyFollowUp& replies)
        : session_(context.session), prompter_(context.prompter), network_(context.network), replies_(replies)
    {
    }
    void commandTimed(int ins, qint64 ms) override { replies_.timeReply(ins, ms); }
    void leaveReaderLink() override { session_.CurrentReader.Link = kLinkNone; }
    void dispatchQueuedReplies() override
    {
        // Replies are dispatched only while dispatching is not suspended and something is queued;
        // otherwise the call does nothing.
        if (!session_.DispatchSuspended && !session_.ReplyQueue.isEmpty())
            replies_.dispatchQueuedReplies();
    }
    [[nodiscard]] platform::Prompter* prompter() const override { return prompter_; }
    [[nodiscard]] const platform::NetworkInfo* network() const override { return network_.get(); }

private:
    ConsoleSession& session_;
    platform::Prompter* const& prompter_;
    const std::shared_ptr<platform::NetworkInfo>& network_;
    ReplyFollowUp& replies_;
};

// The reader's TCP link, as the module's reboot wait uses it.
class ModuleArea::TcpLink final : public module::ReaderTcpLink
{
public:
    TcpLink(CommandRunner& runner, Tdm01& module) : runner_(runner), dm_(module) {}
    bool connect(const QString& address) override
    {
        // No new connection is made once the runner is closed: the && stops before
        // ConnectTcpReader is tried.
        return !runner_.closed() && runner_.ConnectTcpReader(address);
    }
    [[nodiscard]] bool connectedTo(const QString& address) const override
    {
        // Only a link to this very address counts; a TCP link open to another address gives false.
        return dm_.TcpConnected() && dm_.TcpAddress() == address;
    }
    void close() override { dm_.CloseTcp(); }
    void stopPingWatch() override { dm_.pingWatch().stop(); }

private:
    CommandRunner& runner_;
    Tdm01& dm_;
};

ModuleArea::ModuleArea(const AreaContext& context, ReplyFollowUp& replies)
    : forms_(context.forms), port_(context.port), actions_(context.actions),
      prompter_(std::make_unique<WindowPrompter>(context.prompter)),
      tunnelHost_(std::make_unique<TunnelHost>(context, replies)),
      tcp_(std::make_unique<TcpLink>(context.runner, context.module))
{
    Ui::TfPrincipale& f = context.forms;
    Tdm01& dm = context.module;

    tunnel_ = std::make_unique<ModuleTunnel>(
        dm, context.runner, ModuleTunnel::Pages{f.udpClient(), f.debug()}, context.actions, *tunnelHost_);

    module::ModuleServices s;
    s.link = &context.runner;
    s.tunnel = tunnel_.get();
    s.telnet = &dm.telnet().client();
    s.pinger = &dm.pingWatch().PingService();
    s.prompter = prompter_.get();
    s.pingTimeoutMs = PingWatch::kPingTimeoutMs;
    s.console = &context.actions;
    s.tcp = tcp_.get();
    // One read-only context is shared by both controllers, so both use the same tunnel, Telnet
    // client, pinger, prompter and links.
    const auto shared = std::make_shared<const module::ModuleContext>(std::move(s));
    setup_ = std::make_unique<module::ModuleSetupController>(
        module::ModuleSetupPages{f.configNetwork(), f.udpClient()}, shared);
    udpClient_ = std::make_unique<module::UdpClientController>(
        module::UdpClientPages{f.udpClient(), f.configNetwork(), f.tests(), f.frame()}, shared);
    module::ModuleSetupController* c = setup_.get();
    actions_.areas.udpClient = udpClient_.get();

    QObject::connect(&dm.telnet(), &TelnetSession::telnetDataArrived, c,
                     &module::ModuleSetupController::IdTelnetDataAvailable);
    QObject::connect(&dm.telnet(), &TelnetSession::telnetSessionChanged, c,
                     &module::ModuleSetupController::showTelnetSession);
    QObject::connect(&dm.telnet(), &TelnetSession::newReaderAddressDue, c,
                     &module::ModuleSetupController::applyNewReaderAddress);
    // The reboot wait closes and opens the reader's link again: never inside
    // a command's wait (its reply would be lost), but once it has ended.
    CommandRunner& runner = context.runner;
    // The set-up controller is the receiver, so these connections end when it is destroyed.
    QObject::connect(&dm.telnet(), &TelnetSession::xportRebootWaited, c, [this, &runner] {
        rebootWaitDue_ = true;
        if (!runner.busy())
            runDueRebootWait(runner);
    });
    // The call is queued, so it runs after the other handlers of commandEnded have returned;
    // runDueRebootWait then checks busy again.
    QObject::connect(&runner, &CommandRunner::commandEnded, c, [this, c, &runner] {
        if (rebootWaitDue_)
            QMetaObject::invokeMethod(
                c, [this, &runner] { runDueRebootWait(runner); }, Qt::QueuedConnection);
    });
}

void ModuleArea::runDueRebootWait(const CommandRunner& runner)
{
    // The flag is cleared before the wait runs, so one due wait runs once even when several
    // commands end or the signal came while idle.
    if (!rebootWaitDue_ || runner.busy())
        return;
    rebootWaitDue_ = false;
    setup_->rebootXportWaiting();
}

ModuleArea::~ModuleArea()
{
    // Only this area's own controller is unregistered. After this body the members go in reverse
    // declaration order: the controllers before the tunnel and links they were handed.
    if (actions_.areas.udpClient == udpClient_.get())
        actions_.areas.udpClient = nullptr;
}

void ModuleArea::scanModules()
{
    forms_.JvPageControl1->setCurrentIndex(0);
    port_.showStatus(QString());
    (void)actions_.scanIp();
}
