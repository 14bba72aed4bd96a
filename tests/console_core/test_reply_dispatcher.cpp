#include "console/reply_dispatcher.h"

#include "link/frame_codec.h"

#include <QObject>
#include <QRegularExpression>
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
    void cardInserted(const WaitingReplies::Entry& e) override
    {
        inserted << e.frame;
        event(QStringLiteral("inserted"), e.count);
    }
    QList<QByteArray> inserted; // the insertions handed on
    void cardRemoved(const WaitingReplies::Entry& e) override { event(QStringLiteral("removed"), e.count); }
    void barcodeRead(const WaitingReplies::Entry& e) override { event(QStringLiteral("barcode"), e.count); }
    void bluetoothIdentified(const WaitingReplies::Entry& e) override
    {
        event(QStringLiteral("bluetooth"), e.count);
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
    // in as many calls as entries. Insertions and removals in turn cannot
    // join one another's entries without going before a newer one: what the
    // bound dropped of them is said with its count.
    const struct {
        const char* name;
        std::function<quint8(int)> ins;
        qint64 dropped;
    } floods[] = {
        {"insertions, then removals", [](int i) { return quint8(i < 1500 ? 0x16 : 0x17); }, 0},
        {"insertions and removals in turn", [](int i) { return quint8(i % 2 ? 0x17 : 0x16); },
         3000 - WaitingReplies::kMostWaiting},
    };
    static const QRegularExpression said(
        QStringLiteral("^-file d'attente pleine : trames \\$1[67] ignorées \\(x (\\d+)\\)$"));
    for (const auto& f : floods) {
        SCOPED_TRACE(f.name);
        state.ReplyQueue.clear();
        host.events = 0;
        host.calls.clear();
        host.log.clear();
        for (int i = 0; i < 3000; ++i)
            queue(reply(1, f.ins(i), {}, 0x90));
        const qsizetype entries = state.ReplyQueue.size();
        EXPECT_LE(entries, WaitingReplies::kMostWaiting);
        dispatcher.DispatchReplies();
        qint64 dropped = 0;
        for (const QString& line : host.log)
            if (const QRegularExpressionMatch m = said.match(line); m.hasMatch())
                dropped += m.captured(1).toLongLong();
        EXPECT_EQ(dropped, f.dropped);
        EXPECT_EQ(host.events, 3000 - f.dropped);
        EXPECT_EQ(host.calls.size(), entries);
        // The newest is handed on last, in its own place.
        EXPECT_EQ(host.calls.last(), QStringLiteral("removed"));
    }
    // Lines of an entry say how many it stands for.
    for (int i = 0; i < 100; ++i)
        queue(reply(1, 0x1C, QByteArray::fromHex("010203040506"), 0x90));
    dispatcher.DispatchReplies();
    EXPECT_TRUE(host.status.last().startsWith("<bluetooth, mac: :01:02:03:04:05:06 (x "));
}

// Past the bound, only a frame the same as a waiting one is counted under
// it: insertions of different cards each keep their own data, and past the
// most entries the oldest events make room for the newest, the drop said
// with its count. A card that comes again behind newer cards of its reader
// takes a place of its own, behind them.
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
        QStringList dropped;
    } cases[] = {
        {100, {}},
        {int(WaitingReplies::kMostWaiting),
         {QStringLiteral("-file d'attente pleine : trames $16 ignorées (x 1)"),
          QStringLiteral("-file d'attente pleine : trames $17 ignorées (x %1)")
              .arg(WaitingReplies::kFoldFrom)}},
    };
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
        // A card already waiting comes again, after newer cards.
        queue(card(0));
        dispatcher.DispatchReplies();
        QList<QByteArray> expected;
        // At the bound its older entry is the oldest of what may go.
        for (int i = c.dropped.isEmpty() ? 0 : 1; i < c.cards; ++i)
            expected << card(i);
        expected << card(0);
        EXPECT_EQ(host.inserted, expected);
        EXPECT_EQ(host.log.filter(QStringLiteral("file d'attente pleine")), c.dropped);
    }
}

} // namespace

namespace
{

QByteArray pageReply(int k)
{
    return reply(1, 0x15, QByteArray(1, char(k >> 8)) + char(k & 0xFF), 0x90);
}

QByteArray cardOf(quint8 reader, char id = 'A')
{
    return reply(reader, 0x16, QByteArray(3, id), 0x90);
}

// The queue's entries in order, each as "frame x count".
QList<std::pair<QByteArray, qint64>> takeAll(WaitingReplies& waiting)
{
    QList<std::pair<QByteArray, qint64>> all;
    while (!waiting.isEmpty()) {
        const WaitingReplies::Entry e = waiting.takeFirstEntry();
        all.append({e.frame, e.count});
    }
    return all;
}

} // namespace

// A card put back (insertion, removal, the same insertion byte for byte)
// behind replies keeps its place behind the removal, however many wait;
// with nothing newer of its reader between, the same card still joins its
// entry.
TEST(WaitingRepliesOrder, ACardPutBackStaysBehindItsRemoval)
{
    const QByteArray removal = reply(1, 0x17, {}, 0x90);
    for (const int fillers : {10, 70, 300}) {
        SCOPED_TRACE(fillers);
        WaitingReplies waiting;
        for (int k = 0; k < fillers; ++k)
            waiting.append(pageReply(k));
        waiting << cardOf(1) << removal << cardOf(1);
        QList<std::pair<QByteArray, qint64>> events;
        for (const auto& e : takeAll(waiting))
            if (WaitingReplies::IsEvent(e.first))
                events.append(e);
        const QList<std::pair<QByteArray, qint64>> expected{{cardOf(1), 1}, {removal, 1}, {cardOf(1), 1}};
        EXPECT_EQ(events, expected);
    }
    WaitingReplies waiting;
    for (int k = 0; k < 70; ++k)
        waiting.append(pageReply(k));
    waiting << cardOf(1) << pageReply(1000) << cardOf(1);
    const auto all = takeAll(waiting);
    ASSERT_EQ(all.size(), 72);
    EXPECT_EQ(all[70], std::make_pair(cardOf(1), qint64(2)));
}

// A full queue drops the oldest of what nothing waits for, whatever its
// kind, never a command's own reply nor the newest card event of a reader
// (those go past the bound); the drop is said.
TEST(WaitingRepliesOrder, TheBoundKeepsTheNewestCardOfEachReader)
{
    const QByteArray awaited = reply(1, 0x11, QByteArray("JEAN"), 0x90);
    const QByteArray page = reply(1, 0x15, QByteArray("P"), 0x90);
    // Cards of one reader: all but the newest may go.
    const auto cardsOfOne = [](int i) { return reply(1, 0x16, QByteArray(3, char(i)), 0x90); };
    const struct {
        const char* name;
        std::function<QByteArray(int)> waiting; // what fills the queue
        QByteArray frame;                       // what comes then
        bool awaited;
        qsizetype size;      // entries once it came
        QByteArray first;    // the oldest entry then
        bool kept;           // the frame that came waits
        const char* dropped; // the drop said
    } cases[] = {
        {"an awaited reply behind the cards of one reader", cardsOfOne, awaited, true,
         WaitingReplies::kMostWaiting, cardsOfOne(1), true, "$16 ignorées (x 1)"},
        {"a reply behind the cards of one reader", cardsOfOne, awaited, false, WaitingReplies::kMostWaiting,
         cardsOfOne(1), true, "$16 ignorées (x 1)"},
        {"a card behind replies", pageReply, cardOf(1), false, WaitingReplies::kMostWaiting, pageReply(1),
         true, "$15 ignorées (x 1)"},
        {"a reply behind replies", pageReply, page, false, WaitingReplies::kMostWaiting, pageReply(1), true,
         "$15 ignorées (x 1)"},
        {"an awaited reply behind replies", pageReply, awaited, true, WaitingReplies::kMostWaiting,
         pageReply(1), true, "$15 ignorées (x 1)"},
        {"a reply behind the cards of 256 readers", [](int i) { return cardOf(quint8(i)); }, page, false,
         WaitingReplies::kMostWaiting, cardOf(0), false, "$15 ignorées (x 1)"},
        {"an awaited reply behind the cards of 256 readers", [](int i) { return cardOf(quint8(i)); }, awaited,
         true, WaitingReplies::kMostWaiting + 1, cardOf(0), true, nullptr},
        {"another card of reader 5 behind the cards of 256 readers", [](int i) { return cardOf(quint8(i)); },
         cardOf(5, 'B'), false, WaitingReplies::kMostWaiting, cardOf(0), true, "$16 ignorées (x 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaitingReplies waiting;
        for (int i = 0; i < WaitingReplies::kMostWaiting; ++i)
            waiting.append(c.waiting(i));
        waiting.append(c.frame, 1, c.awaited);
        EXPECT_EQ(waiting.size(), c.size);
        EXPECT_EQ(waiting[0], c.first);
        EXPECT_EQ(waiting[waiting.size() - 1] == c.frame, c.kept);
        const QStringList drops = waiting.takeDropLines();
        if (c.dropped)
            EXPECT_EQ(drops, QStringList{QStringLiteral("-file d'attente pleine : trames ") +
                                         QString::fromUtf8(c.dropped)});
        else
            EXPECT_TRUE(drops.isEmpty()) << drops.join('\n').toStdString();
    }
}

// Two sources (the link and a server connection) may each have a reader 1:
// their frames never join one entry, each keeps its newest card past the
// bound, and a card event waits only for the reader of its own source.
TEST(WaitingRepliesOrder, SourcesAreToldApart)
{
    const QObject link;
    const QObject server;
    const QByteArray removal = reply(1, 0x17, {}, 0x90);
    WaitingReplies waiting;
    for (int k = 0; k < WaitingReplies::kFoldFrom; ++k)
        waiting.append(pageReply(k), 1, false, &link);
    waiting.append(cardOf(1), 1, false, &link);
    EXPECT_TRUE(waiting.holdsCardEventOf(&link, 1));
    EXPECT_FALSE(waiting.holdsCardEventOf(&server, 1));
    EXPECT_FALSE(waiting.holdsCardEventOf(&link, 2));
    // The server reader's removal is no newer event of the link's reader:
    // the link's same card joins its entry, the server's frames stay apart.
    waiting.append(removal, 1, false, &server);
    waiting.append(cardOf(1), 1, false, &link);
    waiting.append(cardOf(1), 1, false, &server);
    ASSERT_EQ(waiting.size(), WaitingReplies::kFoldFrom + 3);
    EXPECT_EQ(waiting.entry(WaitingReplies::kFoldFrom).count, 2);
    EXPECT_EQ(waiting.entry(WaitingReplies::kFoldFrom).source, &link);
    EXPECT_EQ(waiting.entry(WaitingReplies::kFoldFrom + 2).source, &server);
    // Filled to the bound with the link's replies: each source's newest card
    // stays.
    for (int k = 0; k < 2 * WaitingReplies::kMostWaiting; ++k)
        waiting.append(pageReply(1000 + k), 1, false, &link);
    EXPECT_EQ(waiting.size(), WaitingReplies::kMostWaiting);
    EXPECT_TRUE(waiting.holdsCardEventOf(&link, 1));
    EXPECT_TRUE(waiting.holdsCardEventOf(&server, 1));
    EXPECT_EQ(waiting[0], cardOf(1));
    EXPECT_EQ(waiting[1], cardOf(1));
    EXPECT_EQ(waiting.entry(0).source, &link);
    EXPECT_EQ(waiting.entry(1).source, &server);
    EXPECT_EQ(waiting.takeDropLines(),
              (QStringList{QStringLiteral("-file d'attente pleine : trames $15 ignorées (x %1)")
                               .arg(WaitingReplies::kFoldFrom + WaitingReplies::kMostWaiting + 2),
                           QStringLiteral("-file d'attente pleine : trames $17 ignorées (x 1)")}));
    // Taken off, they wait no more.
    while (!waiting.isEmpty())
        (void)waiting.takeFirstEntry();
    EXPECT_FALSE(waiting.holdsCardEventOf(&link, 1));
    EXPECT_FALSE(waiting.holdsCardEventOf(&server, 1));
}
