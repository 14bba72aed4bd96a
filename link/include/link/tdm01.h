#pragma once

#include "link/console_port.h"
#include "link/hid_link.h"
#include "link/line_server.h"
#include "link/module_pause.h"
#include "link/reply_sink.h"
#include "link/scrambling.h"
#include "link/serial_link.h"
#include "link/server_connection_link.h"
#include "link/tcp_link.h"
#include "link/telnet_client.h"

#include "platform/clock.h"
#include "platform/hid_backend.h"
#include "platform/pinger.h"
#include "platform/serial_catalogue.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <functional>
#include <memory>

class QSettings;

// The communication module: one instance (dm01), created before the main
// window and destroyed after it. It owns the links to the readers (serial
// port, TCP client, USB HID, Telnet client, TCP and UDP servers), the ping,
// the link timers and the link layer's state, and hands every received byte
// to ReceiveData. It asks the main window only through ConsolePort (log,
// status, alert, options) and tells it the rest through its signals, which
// the window connects directly: they run at once, in the middle of the work.
// Everything runs on the GUI thread.
class Tdm01 : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSerialBaud = SerialLink::kBaud;
    static constexpr quint16 kReaderTcpPort = TcpLink::kReaderPort;
    static constexpr quint16 kServerPort = 8889;
    static constexpr int kPingTimeoutMs = 1500;
    static constexpr int kPingDataBytes = 56;
    static constexpr quint16 kReaderVendorId = 0xC016;
    static constexpr int kServerStopWaitMs = 1500;
    static constexpr int kServerMaxConnections = 32;

    // The platform pieces the module works through. Missing ones get the real
    // implementation (clock, ICMP pinger, hidapi, system serial catalogue,
    // nested-wait pause).
    struct Services {
        std::shared_ptr<const platform::Clock> clock;
        std::unique_ptr<platform::Pinger> pinger;
        std::unique_ptr<platform::HidBackend> hid;
        std::unique_ptr<platform::SerialCatalogue> catalogue;
        std::unique_ptr<ModulePause> pause;
    };

    // The links whose state the window shows.
    enum class Indicator {
        IpLink,     // JvLED4
        SerialLink, // JvLED5
    };
    Q_ENUM(Indicator)

    Tdm01(ConsolePort& console, Services services = {}, QObject* parent = nullptr);
    ~Tdm01() override;

    // ---- Link-layer state ----
    // Where the frames taken are reported (the command runner); null: nowhere,
    // and every frame takes session counter 0.
    void setReplySink(ReplySink* sink);
    [[nodiscard]] ReplySink* replySink() const { return sink_; }
    // Key of the scrambled instructions (setting "link/sessionKey").
    [[nodiscard]] const SessionKey& sessionKey() const { return Key; }
    void setSessionKey(const SessionKey& key) { Key = key; }
    // Commands go through the UDP tunnel.
    [[nodiscard]] bool udpMode() const { return UdpMode; }
    void setUdpMode(bool on) { UdpMode = on; }
    // USB.
    [[nodiscard]] bool usbReaderPresent() const { return UsbReaderPresent; }
    void setUsbReaderPresent(bool present) { UsbReaderPresent = present; }
    // An enumeration is under way: a device change waits for its end.
    [[nodiscard]] bool hidChangeBusy() const { return HidChangeBusy; }
    void setHidChangeBusy(bool busy) { HidChangeBusy = busy; }
    [[nodiscard]] bool listingCheck() const { return ListingCheck; }
    void setListingCheck(bool on) { ListingCheck = on; }

    // ---- Timers ----
    // Resynchronisation (200 ms, one-shot).
    void startResynchronisation() { TimerReSynch.start(); }
    void stopResynchronisation() { TimerReSynch.stop(); }
    // Ping watch of the IP reader (2000 ms).
    void startPingWatch() { TimerPing.start(); }
    void stopPingWatch() { TimerPing.stop(); }
    // Module reboot wait (4000 ms, one-shot).
    void startXportWait() { TimerXport.start(); }
    // Reader rescan (3000 ms): rescanTick.
    [[nodiscard]] int rescanIntervalMs() const { return TimerScan.interval(); }
    void setRescanInterval(int ms) { TimerScan.setInterval(ms); }
    void startRescan() { TimerScan.start(); }
    void startRescan(int ms) { TimerScan.start(ms); }
    void stopRescan() { TimerScan.stop(); }
    [[nodiscard]] bool rescanActive() const { return TimerScan.isActive(); }
    // Every link timer, to look at and to shorten (tests, simulators).
    enum class LinkTimer { Resynch, PingWatch, XportWait, Rescan, HidChange };
    [[nodiscard]] const QTimer& linkTimer(LinkTimer which) const;
    void setLinkTimerInterval(LinkTimer which, int ms);

    // ---- Receive routine ----
    // Gathers chunks from every link, validates whole frames, reports each
    // to the reply sink and queues good replies.
    // The buffer never holds more than one longest escaped reply frame
    // between calls; a partial frame goes when the reply time-out passes or
    // the next frame starts.
    static constexpr qsizetype kMaxRxBuffer = 1 + 2 * (255 + 5);
    void ReceiveData(const QByteArray& chunk);
    [[nodiscard]] const QByteArray& RxBuffer() const { return rxBuffer_; }
    // Also run by every new connection: it starts with an empty buffer.
    void ClearRxBuffer();

    // ---- Serial link (ACom1) ----
    // Opens COMn (number from the serial catalogue) at 57600 baud.
    bool OpenComPort(int number);
    void CloseComPort();
    [[nodiscard]] bool ComPortOpen() const { return ACom1.isOpen(); }
    [[nodiscard]] int ComPortNumber() const { return comNumber_; }
    [[nodiscard]] platform::SerialCatalogue& SerialPorts() { return *catalogue_; }

    // ---- TCP client (WSocket1) ----
    // Starts connecting; WSocket1SessionConnected follows.
    void ConnectTcp(const QString& address, quint16 port = kReaderTcpPort);
    void CloseTcp();
    [[nodiscard]] bool TcpConnected() const { return WSocket1.isOpen(); }
    [[nodiscard]] QString TcpAddress() const { return WSocket1.address(); }
    // The client's state as the log numbers it: 3 connecting, 5 connected,
    // 8 closed (2 bound, 7 listening).
    [[nodiscard]] int TcpStateNumber() const { return WSocket1.stateNumber(); }
    // System error number of the client's last failure; 0 after a connection.
    [[nodiscard]] int TcpLastError() const { return WSocket1.lastError(); }

    // ---- Ping ----
    bool PingReader(const QString& address);
    // The echo itself, without the log lines and the alert of PingReader.
    [[nodiscard]] platform::Pinger& PingService() { return *pinger_; }

    // ---- USB HID ----
    void SetUsbActive(bool on);
    [[nodiscard]] bool UsbReaderBound() const { return usbLink_.isOpen(); }
    [[nodiscard]] static QString HidDeviceName(const platform::HidBackend::DeviceInfo& device);
    // Device list item text: name + " Vid" + XXXX + " Pid" + XXXX.
    [[nodiscard]] static QString UsbItemText(const QString& name, const platform::HidBackend::DeviceInfo& d);
    [[nodiscard]] platform::HidBackend& Hid() { return *hid_; }

    // ---- Telnet client (IdTelnet1) ----
    [[nodiscard]] TelnetClient& Telnet() { return IdTelnet1; }

    // ---- TCP server (IdTCPServer1) and UDP server (IdUDPServer1) ----
    [[nodiscard]] LineServer& tcpServer() { return IdTCPServer1; }
    [[nodiscard]] QUdpSocket& udpServer() { return IdUDPServer1; }
    // Bind address setting "link/tcpServerAddress" (empty: all addresses).
    [[nodiscard]] static QHostAddress ServerAddressFromSettings(const QSettings& settings);
    void SetServerAddress(const QHostAddress& address) { serverAddress_ = address; }
    // Most connections at once, setting "link/tcpServerMaxConnections" (read
    // when the server starts); more are refused and logged.
    [[nodiscard]] static int ServerConnectionLimitFromSettings(const QSettings& settings);
    bool SetTcpServerActive(bool on, quint16 port = kServerPort);
    [[nodiscard]] bool TcpServerActive() const { return IdTCPServer1.isListening(); }
    [[nodiscard]] int TcpServerConnectionCount() const { return IdTCPServer1.connectionCount(); }
    [[nodiscard]] QTcpSocket* ServerContext() const { return serverLink_.connection(); }
    bool SetUdpServerActive(bool on, quint16 port = kServerPort);
    [[nodiscard]] bool UdpServerActive() const { return IdUDPServer1.state() == QAbstractSocket::BoundState; }

    // ---- The links as objects ----
    [[nodiscard]] SerialLink& serialLink() { return ACom1; }
    [[nodiscard]] TcpLink& tcpLink() { return WSocket1; }
    [[nodiscard]] HidLink& usbLink() { return usbLink_; }
    // The server's last connection (ServerContext).
    [[nodiscard]] ServerConnectionLink& serverLink() { return serverLink_; }
    // The link of a reader's link value: -1 IP, 0 USB, n > 0 serial; none
    // for -2 (no reader) and the UDP tunnel.
    [[nodiscard]] Link* linkFor(int linkValue);
    // A link in place of every reader link (tests, simulators); what it
    // delivers goes to the receive routine. Null: the module's own again.
    void substituteLink(Link* link);

    // ---- The maker's other programs ----
    [[nodiscard]] static bool SemaphoreExists(const QString& name);
    static bool QuitProgramBySemaphore(const QString& title, const QString& name, bool close);

    // ---- Event handlers (run by their events; public for the console) ----
    void ACom1PortOpen();
    void ACom1PortClose();
    void WSocket1DataAvailable(int error);
    void WSocket1SessionConnected(int error);
    void WSocket1SessionClosed(int error);
    void WSocket1Error();
    void TimerPingTimer();
    void TimerReSynchTimer();
    void TimerXportTimer();
    void JvHidDeviceChange();
    void JvHidDeviceUnplug();
    void JvHidDeviceController1Arrival(const QString& path);
    void JvHidDeviceController1Removal(const QString& path);
    // One device seen by an enumeration.
    void JvHidDeviceController1Enumerate();
    void TimerHidChangeTimer();
    void IdTelnet1Status(int code, const QString& text);

signals:
    // TimerScan ticked (reader rescan).
    void rescanTick();
    // Text from the serial-to-Ethernet module's Telnet session.
    void telnetDataArrived(const QByteArray& data);
    // The Telnet session opened (true) or ended (false): eTelNet, bSendTelNet
    // and the gbLectIP caption follow it.
    void telnetSessionChanged(bool connected);
    // The session ended: the address typed in eAddrIPNew becomes the reader's.
    void newReaderAddressDue();
    // TimerXport: the module's reboot wait is over.
    void xportRebootWaited();
    // A whole reply frame with a good checksum came from reader `number`.
    void replyReaderNumber(int number);
    // One validated reply for ReplyQueue.
    void replyQueued(const QByteArray& reply);
    // A link opened or closed; hint is the indicator's tool tip.
    void linkStateChanged(Tdm01::Indicator link, bool on, const QString& hint);
    // TimerReSynch with "Resynchro auto": synchronise the reader of eNumLect.
    void resynchronisationDue();
    // A reader connected to the TCP server: send it the synchronisation
    // command (reader 1, E0 00 00 00, no data) through the server connection.
    // The module's server link is that connection while the handler runs.
    void serverReaderConnected();

    // A USB re-enumeration: it starts (the configuration view is reset and
    // UsbListBox1 emptied), it finds the reader (its name is the version
    // text), it lists the devices (item texts, index of the reader's item or
    // -1), the reader is bound again or, with "USBs", is missing, and it ends.
    void usbListingStarted();
    void usbReaderFound(const QString& name);
    void usbDevicesListed(const QStringList& items, int readerIndex);
    void usbReaderReturned();
    void usbReaderMissing();
    void usbListingEnded();

private:
    // Link-layer state.
    SessionKey Key;
    bool UdpMode = false;
    bool UsbReaderPresent = false;
    bool HidChangeBusy = false;
    bool ListingCheck = false;

    QTimer TimerReSynch;   // 200 ms, one-shot: resynchronisation
    QTimer TimerPing;      // 2000 ms: ping watch of the IP reader
    QTimer TimerXport;     // 4000 ms, one-shot: module reboot wait
    QTimer TimerScan;      // 3000 ms: reader rescan
    QTimer TimerHidChange; // 250 ms, one-shot: USB re-enumeration

    SerialLink ACom1;
    TcpLink WSocket1;
    TelnetClient IdTelnet1;
    LineServer IdTCPServer1;
    QUdpSocket IdUDPServer1;

    void processBuffer();
    // Keeps a chunk that came while a frame was handled, within bounds.
    void holdChunk(const QByteArray& chunk);
    // Bytes of a flood dropped unexamined.
    void dropExcess(QByteArrayView bytes);
    // Examines the buffer again once the other events have had their turn.
    void resumeLater();
    void resetFrameScan();
    // Unescapes more of the frame that starts at rxBuffer_[at]; returns the
    // index of the next start byte, or -1 when the buffer ends first.
    qsizetype scanFrame(qsizetype at, bool& broken);
    void dropStalePartialFrame();
    // Handles one whole frame (raw wire bytes); steps 7 to 18.
    void handleFrame(const QByteArray& raw, QByteArray data);
    void releaseReader() { usbLink_.close(); }
    // The backend says the device set changed: change, then one arrival or
    // removal per device that came or went.
    void hidDevicesChanged();
    void greetServerReaders();
    void discardDatagrams();
    [[nodiscard]] qint64 tick() const { return clock_->nowMs(); }

    ConsolePort& console_;
    ReplySink* sink_;
    std::unique_ptr<ModulePause> pause_;
    std::shared_ptr<const platform::Clock> clock_;
    std::unique_ptr<platform::Pinger> pinger_;
    std::unique_ptr<platform::HidBackend> hid_;
    std::unique_ptr<platform::SerialCatalogue> catalogue_;

    QByteArray rxBuffer_;
    // Chunks that came while a frame was being handled (its pause pumps
    // events); examined once that frame is done.
    QByteArray held_;
    bool inFrame_ = false;
    // A burst of dropped flood bytes is under way (it was logged), and bytes
    // were dropped during this examination.
    bool flushing_ = false;
    bool excessDropped_ = false;
    bool resumeQueued_ = false;
    // The frame at the start of rxBuffer_, unescaped as far as scanned_ raw
    // bytes (plain_ keeps what a reply frame can hold, plainCount_ counts all).
    QByteArray plain_;
    qsizetype plainCount_ = 0;
    qsizetype scanned_ = 0;
    quint64 rxGeneration_ = 0;
    QTimer partialTimer_;

    int comNumber_ = 0;
    bool usbActive_ = false;
    HidLink usbLink_;      // the bound reader
    QStringList hidPaths_; // devices present at the last look
    QHostAddress serverAddress_ = QHostAddress::Any;
    ServerConnectionLink serverLink_{IdTCPServer1};
    QPointer<Link> substitute_;
    QMetaObject::Connection substituteBytes_;
    // The server connection whose line is being received, and the one a
    // command was last sent to and whose reply is awaited.
    QPointer<QTcpSocket> lineFrom_;
    QPointer<QTcpSocket> serverAsked_;
    // Server connections waiting for their greeting, and the one being greeted.
    QList<QPointer<QTcpSocket>> greetQueue_;
    QPointer<QTcpSocket> greeted_;
    bool greeting_ = false;
    bool udpQueued_ = false;
};
