#include "console/reply_dispatcher.h"

#include "link/frame_codec.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// A reply frame as the receive routine queues it.
QByteArray reply(quint8 reader, quint8 ins, const QByteArray& data, quint8 status)
{
    QByteArray body;
    body.append(static_cast<char>(reader));
    body.append(static_cast<char>(ins));
    body.append(static_cast<char>(data.size()));
    body.append(data);
    body.append(static_cast<char>(status));
    return UnescapeFrame(BuildFrame(body));
}

class RecordingHost : public DispatcherHost
{
public:
    QStringList log, status, calls;
    bool replyOk = false;
    bool listing = false;
    bool usbPresent = false;
    bool udp = false;
    bool fmi = false;
    bool resynchro = true;
    bool versionAutoOn = false;
    bool answer = true;
    int questions = 0;
    int state = 0;
    int step = 0;
    int readerField = 1;
    int link = -1;
    int readerNumber = 1;
    int resynchTimer = 0;
    std::function<void()> onSend;

    void logDebug(const QString& t) override { log << t; }
    void showStatus(const QString& t) override { status << t; }
    bool ask(const QString& q) override
    {
        ++questions;
        calls << QStringLiteral("ask:") + q;
        return answer;
    }
    void delay(int) override {}
    void setReplyOk(bool ok) override { replyOk = ok; }
    bool listingCheck() const override { return listing; }
    bool usbReaderPresent() const override { return usbPresent; }
    void setUsbReaderPresent(bool p) override { usbPresent = p; }
    bool udpMode() const override { return udp; }
    int scriptState() const override { return state; }
    int scriptStep() const override { return step; }
    QString scriptPosition() const override { return QStringLiteral("SCR_OFF/SCRP_ARRET"); }
    void startTimerReSynch() override { ++resynchTimer; }
    void startTimerScan() override { calls << QStringLiteral("scan on"); }
    void stopTimerScan() override { calls << QStringLiteral("scan off"); }
    int readerNumberField() const override { return readerField; }
    int currentLink() const override { return link; }
    int currentReaderNumber() const override { return readerNumber; }
    QString tcpAddress() const override { return QStringLiteral("10.77.0.5"); }
    void setFmiChecked(bool on) override { fmi = on; }
    void setResynchroAuto(bool on) override { resynchro = on; }
    bool versionAuto() const override { return versionAutoOn; }
    void sendCommand(int reader, const QString& ins, const QString& p1, const QString& p2,
                     const QString& p3) override
    {
        calls << QStringLiteral("send:%1 %2 %3 %4 %5").arg(reader).arg(ins, p1, p2, p3);
        if (onSend)
            onSend();
    }
    void addReaderEntry(const QString& name, int l, int number, bool f, bool mini,
                        const QString& address) override
    {
        calls << QStringLiteral("add:%1|%2|%3|%4|%5|%6")
                     .arg(name)
                     .arg(l)
                     .arg(number)
                     .arg(f)
                     .arg(mini)
                     .arg(address);
    }
    void readVersion(bool overUdp) override { calls << QStringLiteral("version:%1").arg(overUdp); }
    void cardInserted(const QByteArray& r, qint64 count) override
    {
        inserted << r;
        event(QStringLiteral("inserted"), count);
    }
    QList<QByteArray> inserted; // the insertions handed on
    void cardRemoved(const QByteArray&, qint64 count) override { event(QStringLiteral("removed"), count); }
    void barcodeRead(const QByteArray&, qint64 count) override { event(QStringLiteral("barcode"), count); }
    void bluetoothIdentified(const QByteArray&, qint64 count) override
    {
        event(QStringLiteral("bluetooth"), count);
        if (onSend)
            onSend();
    }
    void event(const QString& name, qint64 count)
    {
        calls << name;
        events += count;
    }
    qint64 events = 0; // the events handed on, counted
    void testsEnded() override { calls << QStringLiteral("tests ended"); }
    void testCompare(const QByteArray&) override { calls << QStringLiteral("compare"); }
    void testWriteAcknowledged() override { calls << QStringLiteral("write ack"); }
};

struct Fixture : ::testing::Test {
    DispatchState state;
    RecordingHost host;
    ReplyDispatcher dispatcher{state, host};

    void queue(const QByteArray& item) { state.ReplyQueue << item; }
};

using Dispatcher = Fixture;

TEST_F(Dispatcher, PageThenRemovalInOneCall)
{
    queue(reply(1, 0x15, "PAGE", 0x90));
    queue(reply(1, 0x17, {}, 0x90));
    dispatcher.DispatchReplies();
    EXPECT_TRUE(state.ReplyQueue.isEmpty());
    EXPECT_EQ(state.LastData, QByteArray("PAGE"));
    EXPECT_EQ(host.calls, QStringList{"removed"});
}

TEST_F(Dispatcher, ForwardedReplyKeepsItsDataOnlyWhenGood)
{
    state.LastData = "OLD";
    queue(reply(1, 0xA6, "mini A 5.63", 0x62));
    dispatcher.DispatchReplies();
    EXPECT_EQ(state.LastData, QByteArray("OLD"));
    EXPECT_EQ(host.status, QStringList{"erreur: $62"});

    queue(reply(1, 0xA6, "mini A 5.63", 0x90));
    dispatcher.DispatchReplies();
    EXPECT_EQ(state.LastData, QByteArray("mini A 5.63"));
    EXPECT_TRUE(host.replyOk);
    // logged as not managed, good or not
    EXPECT_EQ(host.log.count("-**** Données non gérées. ****   INS = $A6"), 2);
}

TEST_F(Dispatcher, StatusJudgement)
{
    struct Case {
        quint8 ins;
        quint8 status;
        bool ok;
        const char* statusLine; // nullptr: none
    } cases[] = {
        {0x34, 0x90, true, nullptr},        {0x34, 0x94, true, nullptr},
        {0x34, 0x9F, true, nullptr},        {0x34, 0x71, false, nullptr}, // "carte absente" is not reported
        {0x15, 0x62, false, nullptr},                                     // page reads are not reported
        {0x34, 0x62, false, "erreur: $62"}, {0x37, 0x8A, false, "erreur: $8A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        host.status.clear();
        host.log.clear();
        queue(reply(1, c.ins, {}, c.status));
        dispatcher.DispatchReplies();
        EXPECT_EQ(host.replyOk, c.ok);
        if (c.statusLine) {
            EXPECT_EQ(host.status, QStringList{c.statusLine});
            ASSERT_FALSE(host.log.isEmpty());
            EXPECT_TRUE(host.log[0].startsWith(QStringLiteral("-erreur:") + CouplerStatusText(c.status) +
                                               " {:FD:01"));
        } else {
            EXPECT_TRUE(host.status.isEmpty());
        }
    }
}

// Events a reader sends of its own accord leave the last command's outcome
// alone, whatever their status.
TEST_F(Dispatcher, EventsLeaveTheReplyOutcomeAlone)
{
    for (const bool before : {false, true}) {
        for (const quint8 ins : {0x16, 0x17, 0x18, 0x1B, 0x1C}) {
            SCOPED_TRACE(::testing::Message()
                         << std::hex << int(ins) << (before ? " after a good reply" : ""));
            host.replyOk = before;
            queue(reply(1, ins, {}, before ? 0x62 : 0x90));
            dispatcher.DispatchReplies();
            EXPECT_EQ(host.replyOk, before);
        }
    }
}

TEST_F(Dispatcher, LeavingKeepsTheRestQueued)
{
    const QByteArray next = reply(1, 0x37, {}, 0x90);
    queue(reply(1, 0x15, {}, 0x62));
    queue(next);
    dispatcher.DispatchReplies();
    EXPECT_TRUE(host.status.isEmpty());
    ASSERT_EQ(state.ReplyQueue.size(), 1);
    EXPECT_EQ(state.ReplyQueue[0], next);

    queue(reply(1, 0xD7, {}, 0x61)); // failed renumbering leaves too
    dispatcher.DispatchReplies();
    EXPECT_TRUE(state.ReplyQueue.isEmpty());
}

TEST_F(Dispatcher, CardReadBranches)
{
    queue(reply(1, 0x11, "NAME", 0x90));
    dispatcher.DispatchReplies();
    EXPECT_EQ(host.calls, QStringList{"tests ended"});
    // The bytes read are kept for the command's sender.
    EXPECT_EQ(state.LastData, QByteArray("NAME"));

    host.calls.clear();
    state.TestsRemaining = 2;
    queue(reply(1, 0x11, "DATA", 0x90));
    queue(reply(1, 0xA1, {}, 0x90));
    dispatcher.DispatchReplies();
    EXPECT_EQ(host.calls, QStringList{"compare"});
    EXPECT_EQ(state.TestsRemaining, 1);
    dispatcher.DispatchReplies();
    EXPECT_EQ(host.calls, (QStringList{"compare", "write ack"}));
    EXPECT_EQ(state.TestsRemaining, 0);
}

TEST_F(Dispatcher, FourFailedSynchronisationsAskOnce)
{
    host.answer = true;
    for (int i = 0; i < 3; ++i) {
        queue(reply(1, 0xE0, {}, 0x53));
        dispatcher.DispatchReplies();
    }
    EXPECT_EQ(host.questions, 0);
    EXPECT_EQ(host.resynchTimer, 3);
    EXPECT_EQ(state.SynchroFailures, 3);
    EXPECT_EQ(host.log.last(), QStringLiteral("-Erreur synchro (code $53), resynchro..."));

    queue(reply(1, 0xE0, {}, 0x53));
    dispatcher.DispatchReplies();
    EXPECT_EQ(host.questions, 1);
    EXPECT_EQ(host.resynchTimer, 3);
    EXPECT_EQ(state.SynchroFailures, 0);
    EXPECT_FALSE(host.resynchro); // yes: synchro off for this reader
    EXPECT_TRUE(host.status.contains(QStringLiteral("Impossible de synchroniser")));

    host.answer = false;
    for (int i = 0; i < 4; ++i) {
        queue(reply(1, 0xE0, {}, 0x53));
        dispatcher.DispatchReplies();
    }
    EXPECT_EQ(host.questions, 2);
    EXPECT_TRUE(host.resynchro);
}

TEST_F(Dispatcher, SynchronisationSuccess)
{
    state.SynchroFailures = 2;
    host.versionAutoOn = true;
    host.udp = true;
    queue(reply(1, 0xE0, {}, 0x90));
    dispatcher.DispatchReplies();
    EXPECT_EQ(state.SynchroFailures, 0);
    EXPECT_EQ(host.log, QStringList{"-Synchro OK"});
    EXPECT_EQ(host.calls, QStringList{"version:1"});

    // the update script waiting for its synchronisation is acknowledged instead
    host.calls.clear();
    host.state = 1;
    host.step = 3;
    queue(reply(1, 0xE0, {}, 0x90));
    dispatcher.DispatchReplies();
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(host.log.last(), QStringLiteral("-script:ok SCRP_SYNCHRO/SCRP_SYNCHRO2"));
}

TEST_F(Dispatcher, ListingAddsReadersByLink)
{
    struct Case {
        int link;
        quint8 ins;
        const char* version;
        const char* call;
        const char* logLine;
    } cases[] = {
        {-1, 0x54, "", "add:Q6/7 IP|-1|3|0|0|10.77.0.5", "+ ip 10.77.0.5"},
        {4, 0x55, "", "add:Q6/7|4|3|1|0|", "+ com4"},
        {0, 0x54, "Lecteur MINI v6", "add:mini|0|3|0|1|", "mini"},
        {0, 0x54, "Q6 v7", "add:Q6/7|0|3|0|0|", "Q6/7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        host.calls.clear();
        host.log.clear();
        host.link = c.link;
        state.VersionText = QString::fromLatin1(c.version);
        queue(reply(3, c.ins, "ID", 0x90));
        dispatcher.DispatchReplies();
        EXPECT_EQ(host.calls, (QStringList{"scan off", c.call}));
        EXPECT_EQ(host.log.last(), QString::fromLatin1(c.logLine));
        EXPECT_EQ(host.fmi, c.ins == 0x55);
        EXPECT_EQ(host.resynchTimer, 0);
    }
}

TEST_F(Dispatcher, ListingCheckConfirmsAndSynchronises)
{
    host.listing = true;
    host.link = 7;
    queue(reply(2, 0x54, {}, 0x90));
    dispatcher.DispatchReplies();
    EXPECT_EQ(host.calls, QStringList{"scan off"}); // no entry added
    ASSERT_EQ(host.status.size(), 1);
    EXPECT_TRUE(host.status[0].endsWith(QStringLiteral("->com 7, lecteur n°2")));
    EXPECT_EQ(host.log.last(), QStringLiteral("-Listage OK, synchro..."));
    EXPECT_EQ(host.resynchTimer, 1);

    // a failed listing leaves at once
    host.calls.clear();
    queue(reply(2, 0x54, {}, 0x52));
    queue(reply(2, 0x37, {}, 0x90));
    dispatcher.DispatchReplies();
    EXPECT_FALSE(host.calls.contains(QStringLiteral("scan off")));
    EXPECT_EQ(state.ReplyQueue.size(), 1);
}

TEST_F(Dispatcher, EventsAndUnknownInstructions)
{
    host.readerField = 5;
    queue(reply(5, 0x18, QByteArray::fromHex("0300"), 0x90));
    queue(reply(5, 0x1C, QByteArray::fromHex("a1b2"), 0x90));
    queue(reply(5, 0x99, {}, 0x90));
    queue(reply(5, 0x20, {}, 0x91));
    dispatcher.DispatchReplies();
    EXPECT_EQ(host.status, (QStringList{"FMI sens 1 :3x", "<bluetooth, mac: :A1:B2"}));
    EXPECT_EQ(host.log, (QStringList{"-fmi sens 1 :3x", "<bluetooth, mac: :A1:B2",
                                     "-**** Données non gérées. ****   INS = $99", "carte encodée ($91)"}));
    EXPECT_EQ(host.calls, QStringList{"bluetooth"});
}

TEST_F(Dispatcher, SuspendedDispatchDoesNothingOnce)
{
    state.DispatchSuspended = true;
    queue(reply(1, 0x15, "P", 0x90));
    dispatcher.DispatchReplies();
    EXPECT_EQ(state.ReplyQueue.size(), 1);
    EXPECT_FALSE(state.DispatchSuspended);
    dispatcher.DispatchReplies();
    EXPECT_TRUE(state.ReplyQueue.isEmpty());
}

TEST_F(Dispatcher, NestedDispatchNeverSeesAnItemTwice)
{
    // the Bluetooth event's handling (its strike) dispatches again while it waits
    int nested = 0;
    host.onSend = [&] {
        ++nested;
        dispatcher.DispatchReplies();
    };
    queue(reply(1, 0x1C, "M", 0x90));
    queue(reply(1, 0x17, {}, 0x90));
    dispatcher.DispatchReplies();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(host.calls.count(QStringLiteral("removed")), 1);
    EXPECT_TRUE(state.ReplyQueue.isEmpty());
}

TEST_F(Dispatcher, BootLoaderReply)
{
    host.usbPresent = true;
    host.readerField = 1;
    host.state = 1;
    queue(reply(1, 0x35, {}, 0x90));
    dispatcher.DispatchReplies();
    EXPECT_FALSE(host.usbPresent);
    EXPECT_EQ(host.log,
              (QStringList{"$35 SCR_OFF/SCRP_ARRET", "-mode bootloader", "- hid autoscan activated -2"}));
    host.log.clear();
    host.state = 0;
    queue(reply(1, 0x35, {}, 0x52));
    dispatcher.DispatchReplies();
    EXPECT_EQ(host.log.last(), QStringLiteral("-bootloader erreur "));
}

// A flood of events that wait for the dispatcher stays bounded in count.
TEST_F(Dispatcher, AFloodOfWaitingEventsStaysBounded)
{
    for (const quint8 ins : {0x17, 0x16, 0x1B, 0x1C, 0x18, 0x15}) {
        SCOPED_TRACE(int(ins));
        state.ReplyQueue.clear();
        for (int i = 0; i < 100000; ++i)
            state.ReplyQueue.append(reply(1, ins, QByteArray(1, char(i)), 0x90));
        EXPECT_LE(state.ReplyQueue.size(), WaitingReplies::kMostWaiting);
    }
    // Each entry stands for its frames: the events handed on count them all,
    // in as many calls as entries.
    state.ReplyQueue.clear();
    for (int i = 0; i < 3000; ++i)
        queue(reply(1, i % 2 ? 0x17 : 0x16, {}, 0x90));
    const qsizetype entries = state.ReplyQueue.size();
    dispatcher.DispatchReplies();
    EXPECT_EQ(host.events, 3000);
    EXPECT_EQ(host.calls.size(), entries);
    // Lines of an entry say how many it stands for.
    for (int i = 0; i < 100; ++i)
        queue(reply(1, 0x1C, QByteArray::fromHex("010203040506"), 0x90));
    dispatcher.DispatchReplies();
    EXPECT_TRUE(host.status.last().startsWith("<bluetooth, mac: :01:02:03:04:05:06 (x "));
}

// Past the bound, only a frame the same as a waiting one is counted under
// it: insertions of different cards each keep their own data, and past the
// most entries the oldest events make room for the newest, the drop said
// with its count.
TEST_F(Dispatcher, DifferentFramesPastTheBoundKeepTheirDataOrTheirDropIsSaid)
{
    auto card = [](int i) {
        return reply(1, 0x16,
                     QByteArray::fromHex("a1b2c312340500000000000000012cd20000000000")
                         .replace(2, 1, QByteArray(1, char(i))),
                     0x90);
    };
    // The removals wait first: they make room for the cards.
    const struct {
        int cards;
        qint64 dropped;
    } cases[] = {{100, 0}, {int(WaitingReplies::kMostWaiting), WaitingReplies::kFoldFrom}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cards);
        state.ReplyQueue.clear();
        host.inserted.clear();
        host.log.clear();
        // The bound reached with removals (one card taken out again and again).
        for (int i = 0; i < WaitingReplies::kFoldFrom; ++i)
            queue(reply(1, 0x17, {}, 0x90));
        for (int i = 0; i < c.cards; ++i)
            queue(card(i));
        // A card already waiting comes again: counted under its own entry.
        queue(card(0));
        dispatcher.DispatchReplies();
        ASSERT_EQ(host.inserted.size(), c.cards);
        for (int i = 0; i < c.cards; ++i)
            EXPECT_EQ(host.inserted[i], card(i));
        const QStringList drops = host.log.filter(QStringLiteral("file d'attente pleine"));
        if (c.dropped == 0) {
            EXPECT_TRUE(drops.isEmpty()) << drops.join('\n').toStdString();
        } else {
            EXPECT_EQ(
                drops,
                QStringList{
                    QStringLiteral("-file d'attente pleine : trames $17 ignorées (x %1)").arg(c.dropped)});
        }
    }
}

// A full queue makes room for a reply a command waits for by dropping the
// oldest event; with no event waiting, that reply goes past the bound and a
// reply nothing waits for is dropped. Each drop is said.
TEST_F(Dispatcher, TheBoundDropsOnlyWhatNoCommandWaitsFor)
{
    const QByteArray awaited = reply(1, 0x11, QByteArray("JEAN"), 0x90);
    auto page = [](int i) { return reply(1, 0x15, QByteArray(1, char(i)), 0x90); };
    auto card = [](int i) { return reply(1, 0x16, QByteArray(3, char(i)), 0x90); };
    const struct {
        const char* name;
        std::function<QByteArray(int)> waiting; // what fills the queue
        bool awaited;
        qsizetype size;      // entries once the frame came
        const char* dropped; // the drop said
    } cases[] = {
        {"awaited, events waiting", card, true, WaitingReplies::kMostWaiting, "$16 ignorées (x 1)"},
        {"not awaited, events waiting", card, false, WaitingReplies::kMostWaiting, "$16 ignorées (x 1)"},
        {"awaited, replies waiting", page, true, WaitingReplies::kMostWaiting + 1, nullptr},
        {"not awaited, replies waiting", page, false, WaitingReplies::kMostWaiting, "$11 ignorées (x 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.ReplyQueue.clear();
        for (int i = 0; i < WaitingReplies::kMostWaiting; ++i)
            state.ReplyQueue.append(c.waiting(i));
        state.ReplyQueue.append(awaited, 1, c.awaited);
        EXPECT_EQ(state.ReplyQueue.size(), c.size);
        const bool kept = state.ReplyQueue[state.ReplyQueue.size() - 1] == awaited;
        EXPECT_EQ(kept, c.awaited || c.waiting(0) == card(0));
        // The oldest event made room, not a newer one.
        if (c.waiting(0) == card(0))
            EXPECT_EQ(state.ReplyQueue[0], card(1));
        const QStringList drops = state.ReplyQueue.takeDropLines();
        if (c.dropped)
            EXPECT_EQ(drops, QStringList{QStringLiteral("-file d'attente pleine : trames ") +
                                         QString::fromUtf8(c.dropped)});
        else
            EXPECT_TRUE(drops.isEmpty());
    }
}

} // namespace
