#pragma once

// Runs the reply dispatcher over the session's reply queue: at a command's
// end, at idle time and when asked. Replies that belong to an area go
// straight to its controller; the rest goes to the window's port, the
// runner, the session and the module.

#include "area_context.h"

#include "console/reply_dispatcher.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <map>

class ReaderListController;
class VersionConfigController;

namespace cards
{
class CardsController;
}

namespace readertools
{
class CardTestGroup;
}

class DispatchHost final : public QObject, public DispatcherHost
{
    Q_OBJECT
public:
    // The areas replies are handed to.
    struct Areas {
        ReaderListController& readerList;
        VersionConfigController& versionConfig;
        cards::CardsController& cards;
        readertools::CardTestGroup& cardTests;
    };

    DispatchHost(const AreaContext& context, const Areas& areas);

    // Empties the reply queue (what a handler leaves stays queued).
    void DispatchReplies();
    // The idle routine's part: the waiting replies, then the held card
    // events, once no command waits and no dispatch runs.
    void dispatchAtIdle();

    void logDebug(const QString& text) override;
    void showStatus(const QString& text) override;
    bool ask(const QString& question) override;
    void delay(int ms) override;
    void setReplyOk(bool ok) override;
    [[nodiscard]] bool listingCheck() const override;
    [[nodiscard]] bool usbReaderPresent() const override;
    void setUsbReaderPresent(bool present) override;
    [[nodiscard]] bool udpMode() const override;
    [[nodiscard]] int scriptState() const override;
    [[nodiscard]] int scriptStep() const override;
    [[nodiscard]] QString scriptPosition() const override;
    void startTimerReSynch() override;
    void startTimerScan() override;
    void stopTimerScan() override;
    [[nodiscard]] int readerNumberField() const override;
    [[nodiscard]] int currentLink() const override;
    [[nodiscard]] int currentReaderNumber() const override;
    [[nodiscard]] QString tcpAddress() const override;
    void setFmiChecked(bool on) override;
    void setResynchroAuto(bool on) override;
    [[nodiscard]] bool versionAuto() const override;
    void sendCommand(int reader, const QString& ins, const QString& p1, const QString& p2,
                     const QString& p3) override;
    void addReaderEntry(const QString& name, int link, int number, bool fmi, bool mini,
                        const QString& address) override;
    void readVersion(bool overUdp) override;
    void cardInserted(const WaitingReplies::Entry& event) override;
    void cardRemoved(const WaitingReplies::Entry& event) override;
    void barcodeRead(const WaitingReplies::Entry& event) override;
    void bluetoothIdentified(const WaitingReplies::Entry& event) override;
    [[nodiscard]] bool fromReaderInUse(const QObject* source) const override;
    void testsEnded() override;
    void testCompare(const QByteArray& data) override;
    void testWriteAcknowledged() override;

signals:
    // The idle routine has work: card events are held, or a command's
    // dispatch ended.
    void idleWorkDue();

private:
    // The dispatch at a command's end (its caller reads the outcome after it).
    void dispatchAtCommandEnd();
    // Card events (and Bluetooth identifiers) that come at a command's end or while a command waits are
    // held; the idle routine runs them in order once nothing waits, so that
    // their commands never slip in between another command and its outcome.
    // A flood of them is held as a bounded number of entries, each counting
    // the events it stands for.
    void cardEvent(const WaitingReplies::Entry& event);
    // Handles one; it reacts (strike, screen text, reads...) only when no
    // newer card event of its reader (its source and number) waits.
    void handleCardEvent(const WaitingReplies::Entry& event);
    // The strike option (rgGache item index; -1 none).
    [[nodiscard]] int strikeOption() const;
    void runHeldCardEvents();
    // Logs the cards shown without reaction since the last call, by reader.
    void saySkippedReactions();

    AreaContext ctx_;
    Areas areas_;
    int depth_ = 0;             // dispatches running (one may pause inside another)
    bool atCommandEnd_ = false; // the dispatch at a command's end runs
    bool runningHeld_ = false;
    WaitingReplies held_;
    std::map<quint8, qint64> skipped_; // cards shown without reaction, by reader
};
