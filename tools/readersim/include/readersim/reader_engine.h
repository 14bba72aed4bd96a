#pragma once

// The reader itself, without any link: frames in, frames out.

#include "readersim/card_slot.h"
#include "readersim/frame_log.h"
#include "readersim/reader_config.h"
#include "readersim/reader_tools.h"

#include "link/scrambling.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <array>
#include <functional>
#include <memory>

namespace readersim
{

class ReaderEngine
{
public:
    // Ways to spoil the next reply on the wire.
    enum class Corruption { BadChecksum, CutShort, GarbageBefore, Glued };

    struct FirmwareRecord {
        quint8 instruction = 0; // 0xD0 block, 0xD1 activation
        QByteArray data;
        bool operator==(const FirmwareRecord&) const = default;
    };

    // clock: time of the log and of reboots (a steady clock when null; the
    // caller keeps it alive). rnd: filler bytes of the scrambled replies.
    explicit ReaderEngine(const ReaderConfig& config = {}, const platform::Clock* clock = nullptr,
                          RandomByte rnd = SystemRandomByte());
    ~ReaderEngine();
    ReaderEngine(const ReaderEngine&) = delete;
    ReaderEngine& operator=(const ReaderEngine&) = delete;

    // One command frame, unescaped, start byte and checksum included (as
    // CommandStream gives them). Returns the bytes to write back on the link:
    // nothing, one reply frame in wire form, or what a fault made of it.
    // Any bytes are accepted; what cannot be read is logged and not answered.
    [[nodiscard]] QByteArray handleFrame(const QByteArray& frame);
    // The frame of a UDP tunnel datagram: clear and not escaped, or in wire form.
    [[nodiscard]] QByteArray handleDatagramFrame(const QByteArray& raw);
    // An event frame the reader sends by itself (card, barcode, counters...).
    // Its data is scrambled like a reply's, except for 0x18. Empty while down.
    [[nodiscard]] QByteArray unsolicitedFrame(quint8 ins, const QByteArray& data, quint8 status = 0x90);

    // Faults for the next replies.
    void silenceNext(int count);
    void corruptNext(Corruption kind);
    // The next command with this instruction is answered with this status and
    // no data, and is not carried out.
    void injectStatus(quint8 ins, quint8 status);
    // The next command with this instruction is not carried out and gets no
    // reply: the reader sends this event frame in its place.
    void answerWithEvent(quint8 ins, quint8 eventIns, const QByteArray& eventData = {});
    // Firmware faults. The record n (D0/D1, from 1, counted since the boot
    // loader started) is answered with this status and not kept.
    void injectRecordStatus(int record, quint8 status);
    // Once record n is answered, the reader leaves its links (a cable pulled
    // in the middle of a transfer).
    void dropAfterRecord(int record);
    // Silent time of the next reboots; negative: the reader never comes back.
    void setRebootMs(int ms) { config_.rebootMs = ms; }

    // Down: the reader answers nothing (and a USB reader leaves the bus).
    void takeDown();
    void bringUp();
    [[nodiscard]] bool isUp() const;
    // Clock time at which a running reboot ends; 0 when none runs.
    [[nodiscard]] qint64 rebootEndsAtMs() const;

    void setCardPresent(bool present);
    [[nodiscard]] bool cardPresent() const { return cardPresent_; }
    // The card's memory and its commands (0x11, 0xA1, 0x20, 0x21, 0x28).
    [[nodiscard]] CardSlot& card() { return card_; }
    [[nodiscard]] const CardSlot& card() const { return card_; }

    [[nodiscard]] quint8 number() const { return number_; }
    // The number replies carry (129 for a USB reader in its boot loader).
    [[nodiscard]] quint8 answerNumber() const;
    [[nodiscard]] bool fmi() const { return fmi_; }
    [[nodiscard]] bool inBootLoader() const { return bootLoader_; }
    [[nodiscard]] bool scrambling() const { return scrambling_; }
    void setScrambling(bool on) { scrambling_ = on; }
    // Each write on the reader's link goes as its first 3 bytes, then the
    // rest ms later, as a serial-to-Ethernet module may deliver it; 0: whole.
    void setSplitReplies(int ms) { splitRepliesMs_ = ms; }
    [[nodiscard]] int splitRepliesMs() const { return splitRepliesMs_; }
    [[nodiscard]] QByteArray versionText() const;
    // Page data as a 0x15 read returns it (0..8); empty for other numbers.
    [[nodiscard]] QByteArray page(int n) const;
    [[nodiscard]] QByteArray mac() const { return mac_; }
    [[nodiscard]] bool hasSession() const { return sessionValid_; }
    [[nodiscard]] quint16 sessionCounter() const { return counter_; }
    [[nodiscard]] const QList<FirmwareRecord>& firmware() const { return firmware_; }
    [[nodiscard]] bool firmwareActivated() const { return activated_; }
    [[nodiscard]] const ReaderConfig& config() const { return config_; }
    // Display files, clock and passage log.
    [[nodiscard]] const ReaderTools& tools() const { return tools_; }
    [[nodiscard]] QDateTime clock() const { return tools_.clock(nowMs()); }
    void addPassage(const QByteArray& record) { tools_.addPassage(record, pages_); }

    [[nodiscard]] const QList<FrameLogEntry>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    void note(const QString& text);
    // Time of the engine's clock.
    [[nodiscard]] qint64 nowMs() const;

    // Called after the number, the mode or the availability changed.
    void setStateListener(std::function<void()> listener) { listener_ = std::move(listener); }

private:
    struct Reply {
        bool send = true;
        QByteArray data;
        quint8 status = 0x90;
    };

    [[nodiscard]] bool addressedToMe(quint8 reader) const;
    [[nodiscard]] Reply execute(const QByteArray& body);
    [[nodiscard]] Reply readPage(quint8 p1);
    [[nodiscard]] Reply writePage(quint8 p1, quint8 p2, const QByteArray& data);
    [[nodiscard]] QByteArray sendFrame(quint8 ins, const Reply& reply, bool scrambleData, int answerAs = -1);
    void logFrame(FrameLogEntry::Kind kind, const QByteArray& frame, const QString& text = {});
    void startReboot();
    void changed();

    ReaderConfig config_;
    std::unique_ptr<platform::Clock> ownClock_;
    const platform::Clock* clock_;
    RandomByte rnd_;

    quint8 number_;
    bool fmi_;
    bool scrambling_;
    int splitRepliesMs_ = 0;
    bool bootLoader_;
    bool cardPresent_;
    CardSlot card_;
    QByteArray version_;
    QByteArray mac_;
    std::array<QByteArray, 9> pages_;

    bool sessionValid_ = false;
    quint16 counter_ = 0;

    QList<FirmwareRecord> firmware_;
    bool activated_ = false;

    bool downForever_ = false;
    qint64 rebootEndsAt_ = 0;
    int records_ = 0; // D0/D1 received since the boot loader started
    int faultyRecord_ = 0;
    quint8 faultyRecordStatus_ = 0;
    int dropAfterRecord_ = 0;

    int silence_ = 0;
    QList<Corruption> corruptions_;
    QMap<quint8, quint8> injected_;
    struct EventInstead {
        quint8 ins = 0;
        QByteArray data;
    };
    QMap<quint8, EventInstead> eventsInstead_;

    ReaderTools tools_;

    QList<FrameLogEntry> log_;
    std::function<void()> listener_;
};

} // namespace readersim
