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

#include "platform/app_settings.h"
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

class SourceFraming;
class SourceFramings;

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
    // to the reply sink and queues good replies, every whole frame in order.
    // Between calls each source's buffer holds at most one longest escaped reply frame;
    // a partial frame goes when the reply time-out passes or the next frame
    // starts. Bytes that come while a frame waits out its pause end that
    // pause: the frame is finished, then they are handled at once; a frame
    // with bytes in hand behind it has no pause.
    static constexpr qsizetype kMaxRxBuffer = 1 + 2 * (255 + 5);
    void ReceiveData(const QByteArray& chunk) { ReceiveFrom(nullptr, chunk); }
    // The same for bytes from a given link or server connection: each source
    // has a framing of its own (its partial frame, its junk, its frame in its
    // pause), so what one sends never cuts or drops another's frame.
    // moreInHand: the source holds more bytes right behind these, so their
    // last frame has no pause of its own.
    void ReceiveFrom(const QObject* source, const QByteArray& chunk, bool moreInHand = false);
    // What is received and not handled yet, of every source (of one source).
    [[nodiscard]] QByteArray RxBuffer() const;
    [[nodiscard]] QByteArray RxBuffer(const QObject* source) const;
    // Also run by every new connection for its source: it starts with an
    // empty buffer, and a frame of the connection before it that waits out
    // its pause goes unhandled. Without a source: every source's.
    void ClearRxBuffer();
    void ClearRxBuffer(const QObject* source);
    // The reader on `link` has gone (the console did not close the link):
    // what it sent before it left is taken before the next connection starts
    // empty. The frame waiting out its pause and the frames the link still
    // holds are finished at once; nothing comes after them.
    void TakeLastWords(Link& link);
    // A reply time-out is due: the frame waiting out its pause, which may be
    // the reply, is finished now.
    void EndFramePause() { finishPausedFrame(); }
    // Bytes examined by the receive routine since the module was made (each
    // raw byte once, plus the rescans of a partial frame as it grows).
    [[nodiscard]] quint64 rxBytesExamined() const { return rxExamined_; }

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
    // Failures the socket reports in its own background work (out of
    // resources, an error it cannot name), and those of a SOCKS proxy.
    void WSocket1BgException(const QString& message);
    void WSocket1SocksError(int code, const QString& message);

    // ---- Beside the links ----
    [[nodiscard]] TelnetSession& telnet() { return telnet_; }
    [[nodiscard]] PingWatch& pingWatch() { return pingWatch_; }
    [[nodiscard]] ReaderRescan& rescan() { return rescan_; }
    [[nodiscard]] Resynchronisation& resynchronisation() { return resynch_; }
    [[nodiscard]] UsbListing& usbListing() { return usbListing_; }
    [[nodiscard]] ReaderServers& servers() { return servers_; }

    // The application's settings, read afresh and bounded (every read at
    // run time goes through here); the files a read sets aside, and where
    // its values come from then, are said in the log and on the status
    // line, once until what is set aside changes.
    [[nodiscard]] std::unique_ptr<platform::AppSettings> readSettings();

signals:
    // A whole reply frame with a good checksum came from reader `number`.
    void replyReaderNumber(int number);
    // One validated reply for ReplyQueue, with the link or server connection
    // it came from (null: not said).
    void replyQueued(const QByteArray& reply, const QObject* source = nullptr);
    // A link opened or closed; hint is the indicator's tool tip.
    void linkStateChanged(Tdm01::Indicator link, bool on, const QString& hint);

private:
    // Link-layer state.
    SessionKey Key;
    bool UdpMode = false;

    SerialLink ACom1;
    TcpLink WSocket1;

    void processBuffer(SourceFraming& f, bool moreInHand);
    void dropStalePartialFrame(SourceFraming& f);
    // Handles one whole frame (raw wire bytes) of f: its arrival, its pause,
    // then finishFrame. Inside another frame's pause, or `followed` by bytes
    // in hand, there is no pause of its own.
    void handleFrame(SourceFraming& f, const QByteArray& raw, const QByteArray& data, bool followed);
    // Counts, checks and queues a whole frame.
    void finishFrame(const QByteArray& raw, QByteArray data, const QObject* source);
    // Finishes the frame that waits out its pause, if any.
    void finishPausedFrame();

    ConsolePort& console_;
    platform::AppSettingsNotes settingsNotes_;
    ReplySink* sink_;
    std::unique_ptr<ModulePause> pause_;
    std::shared_ptr<const platform::Clock> clock_;
    std::unique_ptr<platform::HidBackend> hid_;
    std::unique_ptr<platform::SerialCatalogue> catalogue_;

    // Each source's framing, and the frame waiting out its pause.
    std::unique_ptr<SourceFramings> framings_;
    // Frames waiting out their pause (nested: none pauses).
    int pausing_ = 0;
    // Frames in hand handled without a pause since the last one that paused.
    int unpausedFrames_ = 0;
    quint64 rxExamined_ = 0;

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
