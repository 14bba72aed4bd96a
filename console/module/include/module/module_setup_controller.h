#pragma once

// The area controller of the serial-to-Ethernet module's set-up over Telnet
// (group "Q6 : Lecteur IP - configuration"): it is given the page's widgets
// and the module's shared services, and takes over their handlers.

#include "module/module_context.h"
#include "module/setup_session.h"

#include <QObject>
#include <QString>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;

namespace Ui
{
class ConfigNetworkPage;
class UdpClientPage;
} // namespace Ui

namespace module
{

// The forms the set-up works on: the group "Q6 : Lecteur IP - configuration"
// with eAddrIpLect (network page), and eIPfixe of the tab "UDP client", given
// the module's new address once it answers there.
struct ModuleSetupPages {
    Ui::ConfigNetworkPage& configNetwork;
    Ui::UdpClientPage& udpClient;
};

class ModuleSetupController : public QObject
{
    Q_OBJECT
public:
    ModuleSetupController(const ModuleSetupPages& pages, std::shared_ptr<const ModuleContext> context,
                          QObject* parent = nullptr);
    ~ModuleSetupController() override;

    [[nodiscard]] SetupSession& session() { return session_; }

public slots:
    // Group "Lecteur IP - configuration"
    void eAddrIPNewChange();
    void cClassChange();
    void rgIPClick();
    void cbSerialClick();
    void bWTelnetClick();
    void bSendTelNetClick();
    void bProgXportClick();
    // The Telnet link's data (answers the set-up menu) and status hooks.
    void IdTelnetDataAvailable(const QByteArray& data);
    void showTelnetSession(bool connected);
    void applyNewReaderAddress();
    void rebootXportWaiting();

private:
    // "Config Xport" enabled when "Cfg Réseau" or "Cfg Série" is checked
    // ("Cfg Réseau" dropped with "Fixe" and no valid new address).
    void updateConfigXport();
    // After a change made by the program: a box whose state changed counts as
    // clicked (captions back to black); one left as it was keeps its caption.
    void boxesChangedFrom(bool network, bool serial);
    void setCaption(const QString& text) const;
    void paintConsumed(QCheckBox* box) const;
    [[nodiscard]] SetupChoices choices() const;
    void wire();
    [[nodiscard]] std::array<QLabel*, 4> octetLabels() const; // lIP1 to lIP4

    Ui::ConfigNetworkPage& net_;
    Ui::UdpClientPage& udp_;
    std::shared_ptr<const ModuleContext> context_;
    const ModuleServices& s_;
    SetupSession session_;
    int netmaskHostBits_ = 8;
    Octets newOctets_{0, 0, 0, 0};
};

} // namespace module
