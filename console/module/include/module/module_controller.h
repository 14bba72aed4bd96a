#pragma once

// The area controller of the serial-to-Ethernet module set-up (group "Q6 :
// Lecteur IP - configuration") and of the tab "UDP client": it is given the
// window's widgets and the services it needs, and takes over their handlers.

#include "actions/console_actions.h"
#include "module/setup_session.h"
#include "module/tunnel_sender.h"

#include "pages/operation.h"
#include "readers/udp_options.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class TelnetClient;

namespace Ui
{
class ConfigNetworkPage;
class MainWindowFrame;
class TestsPage;
class UdpClientPage;
} // namespace Ui

namespace platform
{
class Pinger;
class Prompter;
} // namespace platform

namespace module
{

class IpWizard;

// The forms the controller works on: the group "Q6 : Lecteur IP -
// configuration" with eAddrIpLect and bScanIP (network page), the tab "UDP
// client", cbEchoUDP of the tests page, and the frame's "Commandes" menu and
// "IP Config (Q7)" of the reader menu. "6. Scan" (Button8) is the window's.
struct ModulePages {
    Ui::ConfigNetworkPage& configNetwork;
    Ui::UdpClientPage& udpClient;
    Ui::TestsPage& tests;
    Ui::MainWindowFrame& frame;
};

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

    // The discovery's options for the broadcast scan.
    UdpOptions udp;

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

class ModuleController : public QObject
{
    Q_OBJECT
public:
    ModuleController(const ModulePages& pages, ModuleServices services, QObject* parent = nullptr);
    ~ModuleController() override;

    [[nodiscard]] SetupSession& session() { return session_; }
    // The address that takes the place of the reader's once the module answers there.
    [[nodiscard]] const QString& pendingAddress() const { return pendingAddress_; }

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

    // Tab "UDP client"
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

    // The last tunnel result (for tests and the echo test).
    const pages::CommandResult& lastTunnelResult() const { return lastTunnel_; }

private:
    // "Config Xport" enabled when "Cfg Réseau" or "Cfg Série" is checked
    // ("Cfg Réseau" dropped with "Fixe" and no valid new address).
    void updateConfigXport();
    // After a change made by the program: a box whose state changed counts as
    // clicked (captions back to black); one left as it was keeps its caption.
    void boxesChangedFrom(bool network, bool serial);
    void log(const QString& text, bool raw = false) const;
    void status(const QString& text) const;
    void alert(const QString& header, const QString& text, quint32 colour, int seconds) const;
    void pause(int ms) const;
    [[nodiscard]] bool ping(const QString& address) const;
    void setCaption(const QString& text) const;
    void paintConsumed(QCheckBox* box) const;
    [[nodiscard]] SetupChoices choices() const;
    [[nodiscard]] bool sendFrameThroughTunnel(const QString& frameText);
    [[nodiscard]] pages::CommandResult tunnel(const QString& frameText);
    [[nodiscard]] QString frameText() const;
    void wire();
    [[nodiscard]] std::array<QLabel*, 4> octetLabels() const; // lIP1 to lIP4

    Ui::ConfigNetworkPage& net_;
    Ui::UdpClientPage& udp_;
    Ui::TestsPage& tests_;
    Ui::MainWindowFrame& frame_;
    ModuleServices s_;
    SetupSession session_;
    int netmaskHostBits_ = 8;
    Octets newOctets_{0, 0, 0, 0};
    QString pendingAddress_;
    QString oldAddress_;
    pages::CommandResult lastTunnel_;
    bool fillingFields_ = false;
};

} // namespace module
