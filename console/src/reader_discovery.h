#pragma once

#include "readers/lecteur.h"

#include <QObject>
#include <QString>
#include <QStringList>

class AutoAdjust;
class CommandRunner;
class WindowPort;
class QLabel;
class QWidget;
class ReaderAreaHost;
class ReaderListController;
class Readers;
class Tdm01;

namespace platform
{
class Prompter;
}

namespace Ui
{
class ConfigNetworkPage;
class DebugPage;
class MainWindowFrame;
class ReadersPanel;
class UdpClientPage;
} // namespace Ui

// Reader discovery: the three passes (USB, serial ports, the local
// network), the whole discovery with its splash and alert, the rescan timer
// and the listing entries of the menus.
class ReaderDiscovery final : public QObject
{
    Q_OBJECT
public:
    // The forms the discovery works on: the link boxes, bDetect and
    // bRefreshUSB of the reader panel, "Listage" of the frame's menu,
    // eAddrIpLect and bProgXport of the network page, what a UDP pass found
    // on the UDP client's page, and its options on the debug page.
    struct Pages {
        Ui::ReadersPanel& readers;
        Ui::MainWindowFrame& frame;
        Ui::ConfigNetworkPage& configNetwork;
        Ui::UdpClientPage& udpClient;
        Ui::DebugPage& debug;
    };

    struct State {
        ::Readers& readers;
        TLecteur& current;
        QStringList& serialPorts;
        AutoAdjust& adjust; // running maximum of the round trips
    };

    // owner: the splash is centred on it.
    ReaderDiscovery(const Pages& pages, QWidget* owner, const State& state, ReaderListController& list,
                    CommandRunner& runner, WindowPort& console, Tdm01& module, ReaderAreaHost& host,
                    platform::Prompter* prompter, QObject* parent = nullptr);
    ~ReaderDiscovery() override;

    void bDetectClick();
    // Asked by other areas as "Listage" starts it: nothing while the button
    // is disabled; returns once the discovery has ended.
    void requestDetection();
    int DetectionLecteurs();
    bool ListUsbReaders();
    void ScanSerialPorts();
    int ListIPReaders();
    [[nodiscard]] QStringList ListBroadcastAddresses();
    int ScanUdpBroadcast(const QString& broadcast, QStringList& found);
    void TimerScanTimer();
    void RefreshUSBClick();
    // "Listage" of the UDP client's command menu.
    void Listage1Click();

    // A discovery is running.
    [[nodiscard]] bool detecting() const { return detecting_; }
    // One splash window for the long operations (text shown, or closed).
    void showSplash(const QString& text);
    void closeSplash();

private:
    void bind();
    // The update script's state as the rescan sees it.
    [[nodiscard]] bool scriptRunning() const;
    [[nodiscard]] QString scriptPosition() const;
    // While an update runs a discovery or a USB refresh is refused, with a
    // word to the operator ("-<what> refusé: ...").
    bool refusedDuringUpdate(const QString& what);
    // A listing, then the "fmi" one when asked for and no reply came meanwhile.
    void listWithFmi();

    Pages pages_;
    QWidget* owner_;
    State s_;
    ReaderListController& list_;
    CommandRunner& runner_;
    WindowPort& console_;
    Tdm01& dm_;
    ReaderAreaHost& host_;
    platform::Prompter* prompter_;
    QLabel* splash_ = nullptr; // child of the owner
    QStringList ipFound_;      // addresses that answered the last UDP discovery pass
    bool detecting_ = false;
};
