#pragma once

// Empties the reply queue in arrival order and acts on each reply by its
// instruction byte. Window, link and feature actions go through a host.

#include "console/reply_queue.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The instruction byte of a reply, as the dispatcher tells them apart.
enum class Instruction : quint8 {
    Reboot = 0x01,
    ReadCard = 0x11,
    Unused14 = 0x14, // never sent by the console
    ReadPage = 0x15,
    CardInserted = 0x16,
    CardRemoved = 0x17,
    FmiCounters = 0x18,
    Barcode = 0x1B,
    BluetoothId = 0x1C,
    EncodeCard = 0x20,
    RfInformation = 0x28,
    DoorStrike = 0x34,
    BootLoader = 0x35,
    Beeps = 0x37,
    Listing = 0x54,
    ListingFmi = 0x55,
    CardPresent = 0x64,
    WriteCard = 0xA1,
    UnusedA4 = 0xA4, // never sent by the console
    ToAntenna = 0xA6,
    WriteClock = 0xA8,
    WritePage = 0xA9,
    Echo = 0xAC,
    DisplayText = 0xC1,
    DisplayFile = 0xC2,
    DisplayPicture = 0xC3,
    FirmwareData = 0xD0,
    FirmwareActivate = 0xD1,
    SetReaderNumber = 0xD7,
    Synchronise = 0xE0,
};

// Console state the dispatcher reads and writes (owned by the main window).
struct DispatchState {
    WaitingReplies ReplyQueue;
    bool DispatchSuspended = false;
    QByteArray LastData;
    int TestsRemaining = 0;
    int SynchroFailures = 0;
    QString VersionText;
    int ReaderType = -1;
};

class DispatcherHost
{
public:
    virtual ~DispatcherHost() = default;

    virtual void logDebug(const QString& text) = 0;
    virtual void showStatus(const QString& text) = 0;
    // Yes/no question; true for yes.
    virtual bool ask(const QString& question) = 0;
    virtual void delay(int ms) = 0;

    // Link-layer flags and script position.
    virtual void setReplyOk(bool ok) = 0;
    [[nodiscard]] virtual bool listingCheck() const = 0;
    [[nodiscard]] virtual bool usbReaderPresent() const = 0;
    virtual void setUsbReaderPresent(bool present) = 0;
    [[nodiscard]] virtual bool udpMode() const = 0;
    [[nodiscard]] virtual int scriptState() const = 0; // 0 off, 1 waiting, 2 ack, 3 init
    [[nodiscard]] virtual int scriptStep() const = 0;
    [[nodiscard]] virtual QString scriptPosition() const = 0; // "SCR_OFF/SCRP_ARRET"
    virtual void startTimerReSynch() = 0;
    virtual void startTimerScan() = 0;
    virtual void stopTimerScan() = 0;

    // Window fields.
    [[nodiscard]] virtual int readerNumberField() const = 0; // eNumLect
    [[nodiscard]] virtual int currentLink() const = 0;       // -2 none, -1 IP, 0 USB, n COMn
    [[nodiscard]] virtual int currentReaderNumber() const = 0;
    [[nodiscard]] virtual QString tcpAddress() const = 0;
    virtual void setFmiChecked(bool on) = 0;
    virtual void setResynchroAuto(bool on) = 0;
    [[nodiscard]] virtual bool versionAuto() const = 0;

    // Actions of other console features.
    virtual void sendCommand(int reader, const QString& ins, const QString& p1, const QString& p2,
                             const QString& p3) = 0;
    virtual void addReaderEntry(const QString& name, int link, int number, bool fmi, bool mini,
                                const QString& address) = 0;
    virtual void readVersion(bool overUdp) = 0;

    // Replies handed over to the card, event and test features; an event
    // stands for its count of events of a flood (the last of them), and
    // keeps its source.
    virtual void cardInserted(const WaitingReplies::Entry& event) = 0;
    virtual void cardRemoved(const WaitingReplies::Entry& event) = 0;
    virtual void barcodeRead(const WaitingReplies::Entry& event) = 0;
    // A Bluetooth identifier (logged already): its door strike, when
    // rgGache asks for one (items 1 and 2), is the host's.
    virtual void bluetoothIdentified(const WaitingReplies::Entry& event) = 0;
    // A card read or write reply from that source answers the reader in
    // use (the read/write test's): another reader's is none of the test's.
    [[nodiscard]] virtual bool fromReaderInUse(const QObject* /*source*/) const { return true; }
    virtual void testsEnded() = 0;
    virtual void testCompare(const QByteArray& data) = 0;
    virtual void testWriteAcknowledged() = 0;
};

class ReplyDispatcher
{
public:
    ReplyDispatcher(DispatchState& state, DispatcherHost& host) : s_(state), host_(host) {}

    // Runs until the queue is empty or a handler leaves; the rest stays queued.
    void DispatchReplies();

    // Parts of a reply frame (unescaped, unscrambled).
    [[nodiscard]] static quint8 Ins(const QByteArray& reply);
    [[nodiscard]] static quint8 Reader(const QByteArray& reply);
    [[nodiscard]] static quint8 Status(const QByteArray& reply);
    [[nodiscard]] static QByteArray Data(const QByteArray& reply);

private:
    enum class Next { Continue, Leave };
    Next dispatchOne(const WaitingReplies::Entry& entry);
    Next reply11(const WaitingReplies::Entry& entry);
    Next replyListing(const QByteArray& item, bool ok);
    void reply35(bool ok);
    void replyE0(quint8 status, bool ok);

    DispatchState& s_;
    DispatcherHost& host_;
};
