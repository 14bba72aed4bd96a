#pragma once

#include "link/console_port.h"
#include "link/hid_link.h"
#include "link/module_pause.h"
#include "link/ping_watch.h"
#include "link/reader_rescan.h"
#include "link/reader_servers.h"
#include "link/reply_sink.h"
#include "link/resynchronisation.h"
#include "link/scrambling.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "link/telnet_session.h"
#include "link/usb_listing.h"

#include "platform/clock.h"
#include "platform/hid_backend.h"
#include "platform/pinger.h"
#include "platform/serial_catalogue.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

// The communication module: one instance (dm01), created before the main
// window and destroyed after it. It owns the links to the readers (serial
// port, TCP client, USB HID) and the link layer's state, and hands every
// received byte to ReceiveData. Beside the links it owns, each with its own
// signals: the Telnet session, the ping watch, the reader rescan, the
// resynchronisation wait, the USB listing and the servers readers connect
// to. It asks the main window only through ConsolePort (log, status, alert,
// options) and tells it the rest through its signals, which the window
// connects directly: they run at once, in the middle of the work.
// Everything runs on the GUI thread.
class Tdm01 : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSerialBaud = SerialLink::kBaud;
    static constexpr quint16 kReaderTcpPort = TcpLink::kReaderPort;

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

    // ---- The links as objects ----
    [[nodiscard]] SerialLink& serialLink() { return ACom1; }
    [[nodiscard]] TcpLink& tcpLink() { return WSocket1; }
    [[nodiscard]] HidLink& usbLink() { return usbLink_; }
    // The link of a reader's link value: -1 IP, 0 USB, n > 0 serial; none
    // for -2 (no reader) and the UDP tunnel.
    [[nodiscard]] Link* linkFor(int linkValue);
    // A link in place of every reader link (tests, simulators); what it
    // delivers goes to the receive routine. Null: the module's own again.
    void substituteLink(Link* link);

    // ---- Event handlers (run by their events; public for the console) ----
    void ACom1PortOpen();
    void ACom1PortClose();
    void WSocket1DataAvailable(int error);
    void WSocket1SessionConnected(int error);
    void WSocket1SessionClosed(int error);
    void WSocket1Error();

    // ---- Beside the links ----
    [[nodiscard]] TelnetSession& telnet() { return telnet_; }
    [[nodiscard]] PingWatch& pingWatch() { return pingWatch_; }
    [[nodiscard]] ReaderRescan& rescan() { return rescan_; }
    [[nodiscard]] Resynchronisation& resynchronisation() { return resynch_; }
    [[nodiscard]] UsbListing& usbListing() { return usbListing_; }
    [[nodiscard]] ReaderServers& servers() { return servers_; }

signals:
    // A whole reply frame with a good checksum came from reader `number`.
    void replyReaderNumber(int number);
    // One validated reply for ReplyQueue.
    void replyQueued(const QByteArray& reply);
    // A link opened or closed; hint is the indicator's tool tip.
    void linkStateChanged(Tdm01::Indicator link, bool on, const QString& hint);

private:
    // Link-layer state.
    SessionKey Key;
    bool UdpMode = false;

    SerialLink ACom1;
    TcpLink WSocket1;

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

    ConsolePort& console_;
    ReplySink* sink_;
    std::unique_ptr<ModulePause> pause_;
    std::shared_ptr<const platform::Clock> clock_;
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
    HidLink usbLink_; // the bound reader
    QPointer<Link> substitute_;
    QMetaObject::Connection substituteBytes_;

    // Beside the links.
    ReaderRescan rescan_;
    Resynchronisation resynch_;
    PingWatch pingWatch_;
    TelnetSession telnet_;
    UsbListing usbListing_;
    ReaderServers servers_;
};
