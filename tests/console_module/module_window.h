#pragma once

// The widgets of the module group and of the tab "UDP client", as the main
// window has them, with a controller built on them and recording services.

#include "fake_console_actions.h"
#include "module/ip_wizard.h"
#include "module/module_controller.h"

#include "link/telnet_client.h"
#include "platform/pinger.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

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
        auto edit = [this](const char* name, const char* value = "") {
            auto* e = new QLineEdit(QString::fromUtf8(value), &root);
            e->setObjectName(QString::fromLatin1(name));
            return e;
        };
        auto button = [this](const char* caption) {
            return new QPushButton(QString::fromUtf8(caption), &root);
        };
        w.gbLectIP = new QGroupBox(QString::fromLatin1(module::kIdleCaption), &root);
        w.eAddrIPNew = edit("eAddrIPNew", "0.0.0.0");
        for (auto& l : w.lIP)
            l = new QLabel(QStringLiteral("000"), &root);
        w.cClass = new QComboBox(&root);
        w.cClass->addItems({QStringLiteral("Class A"), QStringLiteral("Class B"), QStringLiteral("Class C")});
        w.cClass->setCurrentIndex(2);
        w.ipAuto = new QRadioButton(QStringLiteral("Auto"), &root);
        w.ipFixe = new QRadioButton(QStringLiteral("Fixe"), &root);
        w.ipAuto->setChecked(true);
        w.cbNetWrk = new QCheckBox(QStringLiteral("Cfg Réseau"), &root);
        w.cbSerial = new QCheckBox(QStringLiteral("Cfg Série"), &root);
        w.cbBaudRate = new QComboBox(&root);
        w.cbBaudRate->addItems({"9600", "19200", "38400", "57600", "115200"});
        w.cbBaudRate->setCurrentIndex(3);
        w.eTelNet = edit("eTelNet");
        w.bSendTelNet = button(">");
        w.bWTelnet = button("Config Xport");
        w.bWTelnet->setEnabled(false);
        w.bProgXport = button("Xport 57600");
        w.eAddrIpLect = edit("eAddrIpLect", "192.168.111.111");
        w.lbMacs = new QListWidget(&root);
        w.eMac = edit("eMac", "MAC");
        w.eIns = edit("eIns", "A9");
        w.eP1 = edit("eP1", "03");
        w.eP2 = edit("eP2", "00");
        w.eP3 = edit("eP3", "20");
        w.eData2 = edit("eData2");
        w.Edit5 = edit("Edit5", ":37:00:02:00");
        w.lCnt = new QLabel(&root);
        w.eIPfixe = edit("eIPfixe", "192.168.0.9");
        w.Edit6 = edit("Edit6");
        w.eMask = edit("eMask", "255.255.255.0");
        w.Edit8 = edit("Edit8");
        w.eGateway = edit("eGateway", "0.0.0.0");
        w.Edit10 = edit("Edit10");
        w.cbIpFix = new QCheckBox(QStringLiteral("IP Fixe"), &root);
        w.cbIpFix->setChecked(true);
        w.cbEchoUDP = new QCheckBox(&root);
        w.bSendUDP = button("send UDP");
        w.bSendC = button("send");
        w.Button2 = button("PING");
        w.bInfoCnx = button("Info Connexion");
        w.bStep2 = button("2. Init Com°");
        w.bWizard = button("3. Assistant IP");
        w.bStep4 = button("4. Envoi Config");
        w.bScanMac = button("scan");
        w.bScanIP = button("Scan IP");
        w.Button8 = button("6. Scan");
        w.pmCommandes = new QMenu(&root);
        for (const char* name : {"actBip", "actGache1sOk", "actGache0sNok", "Synchro1", "actListage",
                                 "actVersion", "actCartePres", "actRead8", "actReboot2"}) {
            QAction* a = w.pmCommandes->addAction(QString::fromLatin1(name));
            a->setObjectName(QString::fromLatin1(name));
        }
        w.IPFixe1 = new QAction(QStringLiteral("IP Config (Q7)"), &root);

        s.telnet = &telnet;
        s.pinger = &pinger;
        s.prompter = &prompter;
        s.console = &console;
        s.tcp = &tcp;
    }

    // Builds the controller once the test has set its services.
    module::ModuleController& start()
    {
        controller = std::make_unique<module::ModuleController>(w, s);
        return *controller;
    }

    [[nodiscard]] bool alerted(const QString& text) const
    {
        for (const Alert& a : alerts)
            if (a.text == text)
                return true;
        return false;
    }
    [[nodiscard]] bool logged(const QString& text) const { return logs.contains(text); }

    QWidget root;
    module::ModuleWidgets w;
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
    std::unique_ptr<module::ModuleController> controller;
};
