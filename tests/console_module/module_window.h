#pragma once

// The console's forms, with the module's controllers built on its pages and
// recording services.

#include "fake_console_actions.h"
#include "module/ip_wizard.h"
#include "module/module_setup_controller.h"
#include "module/udp_client_controller.h"
#include "page_forms.h"

#include "link/telnet_client.h"
#include "platform/pinger.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"

#include <memory>

using Alert = FakeConsoleActions::Alert;

// The reader's TCP link as a test scripts it (down, refusing, by default).
struct ScriptedTcpLink final : module::ReaderTcpLink {
    std::function<bool(const QString&)> onConnect;
    std::function<bool(const QString&)> isConnectedTo;
    std::function<void()> onClose;

    bool connect(const QString& address) override { return onConnect && onConnect(address); }
    [[nodiscard]] bool connectedTo(const QString& address) const override
    {
        return isConnectedTo && isConnectedTo(address);
    }
    void close() override
    {
        if (onClose)
            onClose();
    }
    void stopPingWatch() override {}
};

class ModuleWindow
{
public:
    ModuleWindow()
    {
        // "IP Fixe" as the tests expect it; the form leaves it unchecked.
        w.cbIpFix->setChecked(true);

        s.telnet = &telnet;
        s.pinger = &pinger;
        s.prompter = &prompter;
        s.console = &console;
        s.tcp = &tcp;
    }

    // Builds the controllers once the test has set its services.
    ModuleWindow& start()
    {
        const auto shared = std::make_shared<const module::ModuleContext>(s);
        setup = std::make_unique<module::ModuleSetupController>(
            module::ModuleSetupPages{w.configNetwork(), w.udpClient()}, shared);
        udpClient = std::make_unique<module::UdpClientController>(
            module::UdpClientPages{w.udpClient(), w.configNetwork(), w.tests(), w.frame()}, shared);
        return *this;
    }

    [[nodiscard]] bool alerted(const QString& text) const
    {
        for (const Alert& a : alerts)
            if (a.text == text)
                return true;
        return false;
    }
    [[nodiscard]] bool logged(const QString& text) const { return logs.contains(text); }

    PageForms forms;
    Ui::TfPrincipale& w = forms.ui;
    module::ModuleServices s;
    TelnetClient telnet;
    platform::FakePinger pinger;
    platform::ScriptedPrompter prompter;
    FakeConsoleActions console;
    ScriptedTcpLink tcp;
    QStringList& logs = console.logs;
    QStringList& statuses = console.statuses;
    std::vector<Alert>& alerts = console.alerts;
    QList<int>& pauses = console.delays;
    std::unique_ptr<module::ModuleSetupController> setup;
    std::unique_ptr<module::UdpClientController> udpClient;
};
