#pragma once

// The area controller of the tab "UDP client": the frame fields, the IP
// configuration of IP readers, the broadcast scan and the sends through the
// modules' UDP tunnel. It is given the widgets it works on and the module's
// shared services, and takes over their handlers.

#include "module/module_context.h"

#include "pages/operation.h"

#include <QObject>
#include <QString>

#include <memory>

class QLineEdit;

namespace Ui
{
class ConfigNetworkPage;
class MainWindowFrame;
class TestsPage;
class UdpClientPage;
} // namespace Ui

namespace module
{

// The forms the tab works on: the tab "UDP client", eAddrIpLect and bScanIP
// of the network page, cbEchoUDP of the tests page, and the frame's
// "Commandes" menu and "IP Config (Q7)" of the reader menu. "6. Scan"
// (Button8) is the window's.
struct UdpClientPages {
    Ui::UdpClientPage& udpClient;
    Ui::ConfigNetworkPage& configNetwork;
    Ui::TestsPage& tests;
    Ui::MainWindowFrame& frame;
};

class UdpClientController : public QObject
{
    Q_OBJECT
public:
    UdpClientController(const UdpClientPages& pages, std::shared_ptr<const ModuleContext> context,
                        QObject* parent = nullptr);
    ~UdpClientController() override;

public slots:
    void frameTextToFields(const QString& text);
    void eInsChange(QLineEdit* changed = nullptr);
    void eMacChange();
    void eIPfixeChange();
    void eMaskChange();
    void eGatewayChange();
    void BuildIPConfigData();
    [[nodiscard]] bool ConfirmMacChange();
    void lbMacsClick();
    void bScanIPClick();
    // Asked by other areas as "Scan IP" starts it (nothing while it is
    // disabled); returns once the scan has ended, with what it left.
    actions::IpScan requestIpScan();
    void bSendUDPClick();
    void bSendCClick();
    void button2Click();
    void bStep2Click();
    void bWizardClick();
    void bStep4Click();
    void bStep6Click();
    void bInfoCnxClick();
    void IPFixe1Click();
    // The tab "UDP client" shown: scans by itself when the IP link option is
    // checked and no MAC is listed yet.
    void udpClientTabShown(bool ipLinkChecked);
    // An item of the "Commandes" menu, by its action's object name.
    void commandMenuItem(const QString& action);

    // A firmware update refuses the control `what` (the tunnel refuses on its own).
    [[nodiscard]] bool refusedDuringUpdate(const QString& what);

    // The last tunnel result (for tests and the echo test).
    const pages::CommandResult& lastTunnelResult() const { return lastTunnel_; }

private:
    [[nodiscard]] bool sendFrameThroughTunnel(const QString& frameText);
    [[nodiscard]] pages::CommandResult tunnel(const QString& frameText);
    [[nodiscard]] QString frameText() const;
    void wire();

    Ui::UdpClientPage& udp_;
    Ui::ConfigNetworkPage& net_;
    Ui::TestsPage& tests_;
    Ui::MainWindowFrame& frame_;
    std::shared_ptr<const ModuleContext> context_;
    const ModuleServices& s_;
    pages::CommandResult lastTunnel_;
    bool fillingFields_ = false;
};

} // namespace module
