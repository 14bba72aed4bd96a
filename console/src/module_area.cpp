// The module area of the window: the serial-to-Ethernet module's set-up over
// Telnet (group "Q6 : Lecteur IP - configuration"), the tab "UDP client" and
// the sends through the modules' UDP tunnel and to the TCP server's readers.
#include "module_area.h"
#include "console_mediator.h"
#include "tfprincipale.h"
#include "ui_tfprincipale.h"
#include "window_prompter.h"

#include "reader_discovery.h"
#include "reader_list_controller.h"
#include "versionconfig/version_config_controller.h"

#include "module/ip_wizard.h"

#include "link/tdm01.h"
#include "platform/network_info.h"

#include <QElapsedTimer>

bool WindowTcpLink::connect(const QString& address)
{
    return w_.ConnectTcpReader(address);
}

bool WindowTcpLink::connectedTo(const QString& address) const
{
    return dm_.TcpConnected() && dm_.TcpAddress() == address;
}

void WindowTcpLink::close()
{
    dm_.CloseTcp();
}

void WindowTcpLink::stopPingWatch()
{
    dm_.pingWatch().stop();
}

void WindowTunnelHost::commandTimed(int ins, qint64 ms)
{
    w_.AddTimingRow(ins, ms);
}

void WindowTunnelHost::leaveReaderLink()
{
    w_.session().CurrentReader.Link = kLinkNone;
}

void WindowTunnelHost::dispatchQueuedReplies()
{
    if (!w_.session().DispatchSuspended && !w_.session().ReplyQueue.isEmpty())
        w_.DispatchReplies();
}

platform::Prompter* WindowTunnelHost::prompter() const
{
    return w_.Prompter;
}

const platform::NetworkInfo* WindowTunnelHost::network() const
{
    return w_.Network.get();
}

void TfPrincipale::setupModuleArea()
{
    moduleArea_ = std::make_unique<ModuleArea>();
    ModuleArea& area = *moduleArea_;
    area.prompter = std::make_unique<WindowPrompter>(Prompter);

    ModuleTunnel::Controls tc;
    tc.eMac = ui->eMac;
    tc.eData = ui->eData;
    tc.cbBroadcast = ui->cbBroadcast;
    tc.cbLogUdpAll = ui->cbLogUdpAll;
    tc.jvUDPTimeOut = ui->jvUDPTimeOut;
    tc.jvComTimeOut = ui->jvComTimeOut;
    area.tunnelHost = std::make_unique<WindowTunnelHost>(*this);
    area.tunnel = std::make_unique<ModuleTunnel>(*dm01_, *runner_, tc, *mediator_, *area.tunnelHost);

    module::ModuleWidgets w;
    w.gbLectIP = ui->gbLectIP;
    w.eAddrIPNew = ui->eAddrIPNew;
    w.lIP = {ui->lIP1, ui->lIP2, ui->lIP3, ui->lIP4};
    w.cClass = ui->cClass;
    w.ipAuto = ui->rgIP_0;
    w.ipFixe = ui->rgIP_1;
    w.cbNetWrk = ui->cbNetWrk;
    w.cbSerial = ui->cbSerial;
    w.cbBaudRate = ui->cbBaudRate;
    w.eTelNet = ui->eTelNet;
    w.bSendTelNet = ui->bSendTelNet;
    w.bWTelnet = ui->bWTelnet;
    w.bProgXport = ui->bProgXport;
    w.eAddrIpLect = ui->eAddrIpLect;
    w.lbMacs = ui->lbMacs;
    w.eMac = ui->eMac;
    w.eIns = ui->eIns;
    w.eP1 = ui->eP1;
    w.eP2 = ui->eP2;
    w.eP3 = ui->eP3;
    w.eData2 = ui->eData2;
    w.Edit5 = ui->Edit5;
    w.lCnt = ui->lCnt;
    w.eIPfixe = ui->eIPfixe;
    w.Edit6 = ui->Edit6;
    w.eMask = ui->eMask;
    w.Edit8 = ui->Edit8;
    w.eGateway = ui->eGateway;
    w.Edit10 = ui->Edit10;
    w.cbIpFix = ui->cbIpFix;
    w.cbEchoUDP = ui->cbEchoUDP;
    w.bSendUDP = ui->bSendUDP;
    w.bSendC = ui->bSendC;
    w.Button2 = ui->Button2;
    w.bInfoCnx = ui->bInfoCnx;
    w.bStep2 = ui->bStep2;
    w.bWizard = ui->bWizard;
    w.bStep4 = ui->bStep4;
    w.bScanMac = ui->bScanMac;
    w.bScanIP = ui->bScanIP;
    // "6. Scan" (Button8Click) and the menu's "Synchro" and "Listage" stay with the window.
    w.IPFixe1 = ui->IPFixe1;

    module::ModuleServices s;
    s.link = runner_.get();
    s.tunnel = area.tunnel.get();
    s.telnet = &dm01_->telnet().client();
    s.pinger = &dm01_->pingWatch().PingService();
    s.prompter = area.prompter.get();
    s.pingTimeoutMs = PingWatch::kPingTimeoutMs;
    s.console = mediator_.get();
    area.tcp = std::make_unique<WindowTcpLink>(*this, *dm01_);
    s.tcp = area.tcp.get();
    s.nowMs = [this] { return GetTickMs(); };
    s.runWizard = [](module::IpWizard& wizard) { return wizard.exec(); };
    s.udp.selectTimeoutMs = ui->jvUDPTimeOut->value() * 1000;
    area.controller = std::make_unique<module::ModuleController>(w, std::move(s));
    module::ModuleController* c = area.controller.get();
    mediator_->areas.module = c;

    for (QAction* a : ui->pmCommandes->actions()) {
        if (a == ui->Synchro1 || a == ui->actListage)
            continue;
        connect(a, &QAction::triggered, c, [c, a] { c->commandMenuItem(a->objectName()); });
    }
    connect(&dm01_->telnet(), &TelnetSession::telnetDataArrived, c,
            &module::ModuleController::IdTelnetDataAvailable);
    connect(&dm01_->telnet(), &TelnetSession::telnetSessionChanged, c,
            &module::ModuleController::showTelnetSession);
    connect(&dm01_->telnet(), &TelnetSession::newReaderAddressDue, c,
            &module::ModuleController::applyNewReaderAddress);
    connect(&dm01_->telnet(), &TelnetSession::xportRebootWaited, c,
            &module::ModuleController::rebootXportWaiting);
}

module::ModuleController& TfPrincipale::moduleArea()
{
    return *moduleArea_->controller;
}

ModuleTunnel& TfPrincipale::tunnel()
{
    return *moduleArea_->tunnel;
}

bool TfPrincipale::SendUdpCommand(const QString& reader, bool noData, const QString& ins, const QString& p1,
                                  const QString& p2, const QString& p3)
{
    return moduleArea_ && moduleArea_->tunnel->SendCommand(reader, noData, ins, p1, p2, p3);
}

void TfPrincipale::SendUdpFrameText(const QString& text)
{
    if (moduleArea_)
        (void)moduleArea_->tunnel->SendFrameText(text);
}

bool TfPrincipale::SendTcpServerCommand(const QString& reader, const QString&, const QString& ins,
                                        const QString& p1, const QString& p2, const QString& p3, bool noData,
                                        QTcpSocket* connection)
{
    return moduleArea_ && moduleArea_->tunnel->SendServerCommand(reader, ins, p1, p2, p3, noData, connection);
}

void TfPrincipale::Button8Click()
{
    ui->JvPageControl1->setCurrentIndex(0);
    ShowStatus(QString());
    (void)mediator_->scanIp();
}

void TfPrincipale::Button7Click()
{
    // "Xports Inits": nothing is done.
}
