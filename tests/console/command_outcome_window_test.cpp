// A command's outcome is its own reply's, through the window against the
// simulated reader over TCP: card events and the replies to commands sent
// without waiting come in the middle of a command, and what the console
// reports and writes must not depend on when they come.
#include "cards_area.h"
#include "readertools_area.h"
#include "test_console.h"
#include "ui_tfprincipale.h"

#include "cards/card_grid_controller.h"
#include "cards/card_grid_dialog.h"
#include "cards/card_widgets.h"

#include "link/frame_codec.h"
#include "link/tdm01.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"
#include "readersim/control_channel.h"
#include "readersim/frame_log.h"
#include "readersim/server_client.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"
#include "runner/command_runner.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace
{

using platform::PumpWait;
using readersim::FrameLogEntry;

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

class CommandOutcome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        readersim::ReaderConfig cfg;
        cfg.number = 1;
        reader = sim.addReader(cfg);
        channel.addReader(reader);
        ASSERT_NE(sim.addTcp(reader, QHostAddress::LocalHost, 10001), nullptr);
        app = StartConsole(FakeServices());
        w = app->window.get();
        w->Prompter = &prompter;
        StartNow(*w);
        // A loaded machine answers late, not never: every event's locker read
        // must be answered (only the silenced step below waits this out).
        w->runner().setReplyTimeout(5000);
        w->setReaderNumber(1);
        w->session().CurrentReader.Link = kLinkIp;
        w->form().eAddrIpLect->setText(QStringLiteral("127.0.0.1"));
        reader->engine().setCardPresent(true);
    }

    void synchronise()
    {
        w->form().cbSynchro->setChecked(true);
        w->Synchronise(1);
        ASSERT_TRUE(reader->engine().hasSession());
        settle();
    }

    // Pumps until no command runs and nothing waits for dispatch.
    void settle()
    {
        ASSERT_EQ(PumpWait::wait(10000,
                                 [this] {
                                     return !w->runner().busy() && w->session().ReplyQueue.isEmpty() &&
                                            !events.isActive();
                                 }),
                  PumpWait::Result::Done);
        (void)PumpWait::wait(300, [] { return false; });
    }

    [[nodiscard]] QByteArray card(int from, int count) const
    {
        return reader->engine().card().bytes(from, count);
    }

    // Frames the reader took whose instruction and parameters begin so.
    [[nodiscard]] int taken(const QByteArray& head) const
    {
        int n = 0;
        for (const FrameLogEntry& e : reader->engine().log())
            n += e.kind == FrameLogEntry::Kind::In && !e.text.contains(QLatin1String("failed")) &&
                 UnescapeFrame(e.frame).mid(2, head.size()) == head;
        return n;
    }
    [[nodiscard]] int notes(const QString& text) const
    {
        int n = 0;
        for (const FrameLogEntry& e : reader->engine().log())
            n += e.text.contains(text);
        return n;
    }

    // Six insertion events 40 ms apart, from now; before each, prepare(k)
    // with k from 1.
    void startEvents(const std::function<void(int)>& prepare = {})
    {
        sent = 0;
        QObject::disconnect(&events, nullptr, nullptr, nullptr);
        events.setInterval(40);
        QObject::connect(&events, &QTimer::timeout, [this, prepare] {
            if (prepare)
                prepare(sent + 1);
            (void)channel.execute(QStringLiteral("insert 1 90"));
            if (++sent == 6)
                events.stop();
        });
        events.start();
    }

    // The console's TCP server on the loopback, on any free port.
    void startServer()
    {
        app->dm01->servers().SetServerAddress(QHostAddress::LocalHost);
        app->composition->readerTools().servers.port = 0;
        w->form().cbTCPSrv->click();
        ASSERT_TRUE(app->dm01->servers().TcpServerActive());
    }

    // The card fields "Ecriture carte" writes, and the blocks they go to.
    void fillCard()
    {
        Ui::TfPrincipale& f = w->form();
        f.eNom->setText(QStringLiteral("DUPONT"));
        f.ePrenom->setText(QStringLiteral("JEAN"));
        f.eAcces->setText(QStringLiteral("PISCINE"));
        f.eIndice->setValue(7);
        f.eSeances->setValue(5);
        f.ePoints->setValue(300);
        f.eDateAcces->setDate(QDate(2024, 6, 30));
    }
    struct Block {
        int address;
        int count;
    };
    static constexpr Block kWritten[] = {{0x30, 1}, {0x38, 3}, {0x40, 16}, {0xA0, 16}, {0xB0, 16}};
    void spoilCard()
    {
        for (const Block& b : kWritten)
            reader->engine().card().setBytes(b.address, QByteArray(b.count, '\x5A'));
    }
    [[nodiscard]] QByteArray written() const
    {
        QByteArray all;
        for (const Block& b : kWritten)
            all += card(b.address, b.count);
        return all;
    }
    // What a good write leaves on the card.
    QByteArray goodWrite()
    {
        spoilCard();
        fillCard();
        reader->engine().clearLog();
        w->form().bWriteCard->click();
        settle();
        EXPECT_EQ(notes(QStringLiteral("beep x1")), 1);
        return written();
    }

    // Runs send once the reader has taken (and left unanswered) the frame
    // whose instruction and parameters begin with head.
    void onceTaken(const QByteArray& head, const std::function<void()>& send)
    {
        QObject::disconnect(&poll, nullptr, nullptr, nullptr);
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this, head, send] {
            if (taken(head) == 0)
                return;
            poll.stop();
            send();
        });
        poll.start();
    }

    QString debug() { return MemoText(*w, w->form().MemoDebug); }
    // The cards the log says were shown without reaction.
    int skippedReactions()
    {
        static const QRegularExpression said(QStringLiteral("-sans réaction : .* \\(x (\\d+)\\)"));
        int n = 0;
        for (auto m = said.globalMatch(debug()); m.hasNext();)
            n += m.next().captured(1).toInt();
        return n;
    }
    [[nodiscard]] QString readerLog() const
    {
        QStringList lines;
        for (const FrameLogEntry& e : reader->engine().log())
            lines << e.toLine();
        return lines.join(QLatin1Char('\n'));
    }
    QString mainMemo() { return MemoText(*w, w->form().MainMemo); }
    void clearMemos()
    {
        w->FlushMemos();
        w->form().MemoDebug->clear();
        w->form().MainMemo->clear();
    }

    readersim::Simulator sim;
    readersim::SimulatedReader* reader = nullptr;
    readersim::ControlChannel channel;
    platform::ScriptedPrompter prompter;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    QTimer events;
    QTimer poll;
    int sent = 0;
};

// A step of "Ecriture carte" that gets no reply has failed, also when a card
// event comes during its wait: nothing more is written and there is no beep.
TEST_F(CommandOutcome, CardEventDuringATimedOutStepDoesNotPassItOff)
{
    Ui::TfPrincipale& f = w->form();
    f.cbSynchro->setChecked(false);
    reader->engine().setScrambling(false);
    const QByteArray filler(0xC0 - 0x30, '\x5A');
    reader->engine().card().setBytes(0x30, filler);
    f.eNom->setText(QStringLiteral("DUPONT"));
    f.ePrenom->setText(QStringLiteral("JEAN"));
    f.ePoints->setValue(300);
    f.eDateAcces->setDate(QDate(2024, 6, 30));
    // Once the card is found, the points write goes unanswered and a card
    // is put on the reader 300 ms into its wait.
    bool armed = true;
    QObject::connect(&w->runner(), &CommandRunner::commandTimed, w, [&](int ins, qint64) {
        if (ins != 0x64 || !armed)
            return;
        armed = false;
        reader->engine().silenceNext(1);
        QTimer::singleShot(300, w, [this] { (void)channel.execute(QStringLiteral("insert 1 90")); });
    });
    f.bWriteCard->click();
    settle();
    EXPECT_EQ(taken(hex("a1003803")), 1);
    EXPECT_EQ(taken(hex("a1")), 1) << "written after the failed step";
    EXPECT_EQ(notes(QStringLiteral("beep")), 0);
    EXPECT_EQ(card(0x30, 1), filler.left(1));
    EXPECT_EQ(card(0x40, 0xC0 - 0x40), filler.mid(0x10));
    EXPECT_TRUE(debug().contains(QStringLiteral("-erreur survenue")));
    // The event itself was handled, after the write.
    EXPECT_EQ(taken(hex("340002")), 1);
}

// "Ecriture carte" while card events come, with "Resynchro auto": either the
// card holds what was written and the console beeps, or it says the write
// failed, never a beep over a wrong block. The session stays usable.
TEST_F(CommandOutcome, WriteUnderCardEventsIsRightOrSaidFailed)
{
    synchronise();
    // Without events: what the card holds after a good write.
    const QByteArray expected = goodWrite();
    ASSERT_EQ(expected.count('\x5A'), 0);

    int failures = 0;
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        spoilCard();
        fillCard();
        reader->engine().clearLog();
        clearMemos();
        startEvents();
        w->form().bWriteCard->click();
        settle();
        ASSERT_EQ(sent, 6);
        const bool right = written() == expected;
        const bool beeped = notes(QStringLiteral("beep")) > 0;
        const bool failed = debug().contains(QStringLiteral("-erreur survenue"));
        EXPECT_FALSE(beeped && !right) << "a beep over a wrong block";
        EXPECT_NE(beeped, failed);
        EXPECT_TRUE(right || failed);
        failures += failed;
    }
    RecordProperty("failedWrites", failures);

    // The session holds: a write without events goes through.
    clearMemos();
    EXPECT_EQ(goodWrite(), expected);
    EXPECT_FALSE(debug().contains(QStringLiteral("-erreur survenue")));
}

// The grid's "Lire carte" over TCP with "Resynchro auto" and "Num Casier",
// six insertion events during it: every event is handled in order, each
// with its locker read unless a newer one of the reader waited (then said
// without reaction), and the grid holds the card's 16 blocks, or a failure
// is said; a block is never filled with another block's bytes.
TEST_F(CommandOutcome, GridReadUnderCardEventsHandlesEveryEventInOrder)
{
    synchronise();
    Ui::TfPrincipale& f = w->form();
    f.cbCasier->setChecked(true);
    f.cbCardId->setChecked(true);
    f.bAffGrille->click();
    cards::CardGridController& grid = app->composition->cards().grid();
    ASSERT_NE(grid.gridDialog(), nullptr);
    QByteArray content(256, '\0');
    for (int i = 0; i < 256; ++i)
        content[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    content.replace(0x36, 1, hex("00"));     // no administrator marker
    content.replace(0xC0, 3, hex("0007f8")); // locker 7
    reader->engine().card().setBytes(0, content);

    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        reader->engine().card().setBytes(2, hex("00"));
        reader->engine().clearLog();
        clearMemos();
        // Each event carries its number in the card identifier's last byte.
        startEvents([this](int k) { reader->engine().card().setBytes(2, QByteArray(1, char(k))); });
        grid.gridDialog()->bReadFullCard->click();
        ASSERT_EQ(PumpWait::wait(15000, [&] { return sent == 6 && taken(hex("1100c003")) >= 1; }),
                  PumpWait::Result::Done)
            << taken(hex("1100c003")) << " locker reads";
        settle();
        const int reads = taken(hex("1100c003"));
        EXPECT_EQ(reads + skippedReactions(), 6) << debug().right(12000).toStdString();

        QStringList order;
        static const QRegularExpression id(QStringLiteral("cardID: ( [0-9A-F]{2}){2} ([0-9A-F]{2})"));
        for (const QString& line : debug().split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = id.match(line);
            if (m.hasMatch())
                order << m.captured(2);
        }
        EXPECT_EQ(order, (QStringList{"01", "02", "03", "04", "05", "06"}));
        EXPECT_EQ(mainMemo().count(QStringLiteral(" casier #7")), reads)
            << debug().right(12000).toStdString();

        const cards::CardMemory& image = grid.cardImage();
        int unread = 0;
        for (int b = 0; b < 16; ++b) {
            QByteArray shown(16, '\0');
            for (int i = 0; i < 16; ++i)
                shown[i] = static_cast<char>(image[(static_cast<std::size_t>(b) * 16) + i]);
            QByteArray onCard = content.mid(b * 16, 16);
            if (b == 0)
                onCard[2] = shown[2] >= 0 && shown[2] <= 6 ? shown[2] : onCard[2];
            if (shown == QByteArray(16, '\0')) {
                ++unread;
                continue;
            }
            EXPECT_EQ(shown.toHex(), onCard.toHex()) << "block " << b;
        }
        if (unread > 0) {
            const QString said = mainMemo();
            EXPECT_TRUE(said.contains(QStringLiteral("erreur"), Qt::CaseInsensitive) ||
                        said.contains(QStringLiteral("pas de réponse")))
                << unread << " blocks unread and nothing said\n"
                << debug().right(12000).toStdString() << "\nreader:\n"
                << readerLog().toStdString();
        }
    }
}

// A play list of rows sent without waiting, each followed by a screen text
// that waits for its reply, with "Resynchro auto": the reader reads every
// screen text right, whether the earlier row's reply came before it or not.
TEST_F(CommandOutcome, ScreenTextAfterARowSentWithoutWaitIsReadRight)
{
    synchronise();
    Ui::TfPrincipale& f = w->form();
    QTableWidget* grid = f.sgCommandes;
    const QStringList rows[] = {
        {"0", "37", "00", "01", "0", ""},               // a beep, in clear
        {"", "C1", "C1", "56", "4", ":03:41:42:43:20"}, // screen text "ABC "
        {"0", "A9", "02", "00", "3", ":52:56:42"},      // the LED page, scrambled
        {"", "C1", "C1", "56", "4", ":03:41:42:43:20"},
    };
    constexpr int kPairs = 5;
    for (int r = 0; r < 2 * kPairs; ++r)
        for (int c = 0; c < 6; ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows[r % 4][c]));
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        reader->engine().clearLog();
        clearMemos();
        f.btnCmdPlayList->click();
        settle();
        EXPECT_EQ(taken(hex("c1c156")), kPairs);
        EXPECT_EQ(notes(QStringLiteral("screen text V 3s ABC ")), kPairs);
        EXPECT_EQ(taken(hex("a90200")), kPairs / 2);
        EXPECT_EQ(notes(QStringLiteral("unscrambling failed")), 0);
        EXPECT_EQ(reader->engine().page(3), QByteArray("RVB"));
        EXPECT_FALSE(debug().contains(QStringLiteral("Erreur de synchro")));
    }
}

// Twelve rows sent without waiting go out back to back and their replies
// come close together: every reply is taken and counted, so the console's
// session counter ends where the reader's does and a secured command after
// them is read right and judged right.
TEST_F(CommandOutcome, TwelveRowsWithoutWaitAreAllAnsweredAndCounted)
{
    synchronise();
    Ui::TfPrincipale& f = w->form();
    QTableWidget* grid = f.sgCommandes;
    constexpr int kRows = 12;
    for (int r = 0; r < kRows; ++r) {
        const QStringList row = {"0", "15", "00", "00", "0", ""}; // page 0, no wait
        for (int c = 0; c < 6; ++c)
            grid->setItem(r, c, new QTableWidgetItem(row[c]));
    }
    const QStringList text = {"", "C1", "C1", "56", "4", ":03:41:42:43:20"}; // waits
    for (int c = 0; c < 6; ++c)
        grid->setItem(kRows, c, new QTableWidgetItem(text[c]));
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        reader->engine().clearLog();
        clearMemos();
        f.btnCmdPlayList->click();
        settle();
        int answered = 0;
        for (const FrameLogEntry& e : reader->engine().log())
            answered += e.kind == FrameLogEntry::Kind::Out && UnescapeFrame(e.frame).mid(2, 1) == hex("15");
        EXPECT_EQ(taken(hex("150000")), kRows);
        EXPECT_EQ(answered, kRows);
        EXPECT_EQ(w->runner().sessionCounter(), reader->engine().sessionCounter());
        EXPECT_EQ(notes(QStringLiteral("screen text V 3s ABC ")), 1);
        EXPECT_EQ(notes(QStringLiteral("unscrambling failed")), 0);
        EXPECT_FALSE(debug().contains(QStringLiteral("FLUSH")));
        EXPECT_FALSE(debug().contains(QStringLiteral("Erreur de synchro")));
    }
}

} // namespace

namespace
{

// "Ecriture carte" with "Resynchro auto" while a reader connects to the
// console's TCP server: its greeting waits for the write's commands, takes
// none of their replies and leaves the session of the reader in use. The
// card holds what was written, and so does it after a second write.
TEST_F(CommandOutcome, WriteWhileAServerReaderConnectsIsRight)
{
    synchronise();
    startServer();
    const QByteArray expected = goodWrite();
    ASSERT_EQ(expected.count('\x5A'), 0);

    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        readersim::ReaderConfig config;
        config.number = 1;
        readersim::SimulatedReader serverReader(config);
        readersim::ServerClient client(&serverReader);
        // The reader connects as the card's presence is checked: the writes follow.
        bool armed = true;
        const auto connection =
            QObject::connect(&w->runner(), &CommandRunner::commandTimed, w, [&](int ins, qint64) {
                if (ins != 0x64 || !armed)
                    return;
                armed = false;
                client.connectTo(QHostAddress::LocalHost, app->dm01->servers().tcpServer().port());
            });
        spoilCard();
        fillCard();
        reader->engine().clearLog();
        clearMemos();
        w->form().bWriteCard->click();
        settle();
        QObject::disconnect(connection);
        EXPECT_FALSE(armed);
        EXPECT_EQ(written().toHex().toStdString(), expected.toHex().toStdString());
        EXPECT_EQ(notes(QStringLiteral("beep x1")), 1);
        EXPECT_FALSE(debug().contains(QStringLiteral("-erreur survenue")))
            << debug().right(4000).toStdString();
        // The reader is greeted once the write is over.
        ASSERT_EQ(PumpWait::wait(5000,
                                 [&] {
                                     return !client.lines().isEmpty() && !w->runner().busy() &&
                                            w->runner().greetingsWaiting() == 0;
                                 }),
                  PumpWait::Result::Done);
        EXPECT_EQ(UnescapeFrame(client.lines().first()).mid(2, 1), hex("e0"));
        settle();

        // The session of the reader in use holds: the next write is right.
        EXPECT_EQ(goodWrite().toHex().toStdString(), expected.toHex().toStdString());
        EXPECT_FALSE(debug().contains(QStringLiteral("-erreur survenue")));
        client.disconnectFrom();
        settle();
    }
}

// The resynchronisation timer fires while a command is in flight (the
// console's count of the session has gone out of step meanwhile): the
// synchronisation runs as soon as that command has ended, and the secured
// writes that follow are right.
TEST_F(CommandOutcome, ResynchronisationDueDuringACommandRunsAfterIt)
{
    synchronise();
    const QByteArray expected = goodWrite();
    ASSERT_EQ(expected.count('\x5A'), 0);

    spoilCard();
    fillCard();
    reader->engine().clearLog();
    clearMemos();
    CommandRunner& runner = w->runner();
    Resynchronisation& resynch = app->dm01->resynchronisation();
    resynch.setInterval(1);
    // Once the first command of the write (the card's presence, in clear)
    // waits for its reply.
    bool armed = true;
    bool firedBusy = false;
    QTimer inFlight;
    inFlight.setInterval(0);
    QObject::connect(&inFlight, &QTimer::timeout, w, [&] {
        if (!armed || !runner.busy())
            return;
        armed = false;
        inFlight.stop();
        runner.setSessionCounter(static_cast<quint16>(runner.sessionCounter() + 7));
        resynch.startResynchronisation();
    });
    inFlight.start();
    QObject::connect(&resynch.timer(), &QTimer::timeout, w, [&] { firedBusy = firedBusy || runner.busy(); });
    w->form().bWriteCard->click();
    settle();
    EXPECT_FALSE(armed);
    EXPECT_TRUE(firedBusy);
    // The reader took the synchronisation between the presence check and the writes.
    const QStringList taken = readersim::TakenCommands(reader->engine().log());
    const qsizetype e0 = taken.indexOf(QStringLiteral("E0"));
    ASSERT_GE(e0, 0) << taken.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(taken.indexOf(QStringLiteral("64")), 0) << taken.join(QLatin1Char(',')).toStdString();
    const auto firstWrite = std::find_if(taken.begin(), taken.end(),
                                         [](const QString& t) { return t.startsWith(QLatin1String("A1")); });
    EXPECT_LT(e0, firstWrite - taken.begin()) << taken.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(written().toHex().toStdString(), expected.toHex().toStdString());
    EXPECT_EQ(notes(QStringLiteral("beep x1")), 1);
    EXPECT_FALSE(debug().contains(QStringLiteral("-erreur survenue"))) << debug().right(4000).toStdString();
}

// A card event whose points check is wrong starts the points correction's
// timer, which comes due while a command waits for its reply: the correction
// runs once that command is over, and writes the points with a right check.
TEST_F(CommandOutcome, PointsCorrectionDueDuringACommandRunsAfterIt)
{
    synchronise();
    Ui::TfPrincipale& f = w->form();
    f.cbCorrPts->setChecked(true);
    reader->engine().card().setBytes(0x38, hex("012c00")); // 300 points, a wrong check
    clearMemos();
    reader->engine().clearLog();
    (void)channel.execute(QStringLiteral("insert 1 90"));
    // The event handled, its strike sent: the correction's timer runs.
    ASSERT_EQ(PumpWait::wait(10000, [&] { return taken(hex("34")) == 1 && !w->runner().busy(); }),
              PumpWait::Result::Done);
    // A page read that goes unanswered for longer than the timer's second.
    reader->engine().silenceNext(1);
    w->runner().setReplyTimeout(2500);
    const pages::CommandResult result = w->SendCommand("1", "FD", "15", "00", "00", "0", true);
    EXPECT_TRUE(result.timedOut);
    w->runner().setReplyTimeout(5000);
    ASSERT_EQ(PumpWait::wait(10000, [&] { return taken(hex("a10038")) == 1 && !w->runner().busy(); }),
              PumpWait::Result::Done);
    settle();
    const QString log = debug();
    const qsizetype timeout = log.indexOf(QStringLiteral("-TIMEOUT lect:"));
    const qsizetype presence = log.indexOf(QStringLiteral(">> :FD:01:64:00:00:00:9D"));
    ASSERT_GE(timeout, 0);
    ASSERT_GE(presence, 0);
    EXPECT_LT(timeout, presence) << log.right(4000).toStdString();
    // The points read 0 with their wrong check: 0 is written, checked.
    EXPECT_EQ(card(0x38, 3), hex("0000ff"));
}

// While a page read waits, the reader sends twenty cards; with "ok+aff",
// "Num Casier" and "Verification indices" on, the console shows each but
// reacts once, to the newest, the card in front of the reader now: the
// reader takes what one card alone makes the console send. With a removal
// last, no card is there any more and nothing is sent for them. Twenty
// Bluetooth identifiers with "ok" get one strike the same way.
TEST_F(CommandOutcome, CardsBehindACommandGetOneReactionForTheNewest)
{
    synchronise();
    Ui::TfPrincipale& f = w->form();
    f.cbCasier->setChecked(true);
    f.cbChkInd->setChecked(true);
    const struct {
        const char* name;
        int option; // rgGache
        const char* event;
        bool removalLast;
        const char* shown; // the line each event shows
    } cases[] = {
        {"twenty cards", 3, "insert 1 90", false, "insertion carte ("},
        {"twenty cards, then a removal", 3, "insert 1 90", true, "insertion carte ("},
        {"twenty Bluetooth identifiers", 1, "event 1 1C a1a2a3a4a5a6", false, "<bluetooth, mac: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cards::SetRadioIndex(f.rgGache, c.option);
        // What one event alone makes the console send.
        reader->engine().clearLog();
        (void)channel.execute(QString::fromLatin1(c.event));
        settle();
        const QStringList one = readersim::TakenCommands(reader->engine().log());
        ASSERT_EQ(taken(hex("34")), 1) << readerLog().toStdString();

        clearMemos();
        reader->engine().clearLog();
        reader->engine().silenceNext(1);
        w->runner().setReplyTimeout(1500);
        QTimer::singleShot(100, w, [&] {
            for (int i = 0; i < 20; ++i)
                (void)channel.execute(QString::fromLatin1(c.event));
            if (c.removalLast)
                (void)channel.execute(QStringLiteral("remove 1"));
        });
        const pages::CommandResult r = w->SendCommand("1", "FD", "15", "00", "00", "0", true);
        EXPECT_TRUE(r.timedOut);
        w->runner().setReplyTimeout(5000);
        settle();
        QStringList after = readersim::TakenCommands(reader->engine().log());
        ASSERT_FALSE(after.isEmpty());
        EXPECT_TRUE(after.takeFirst().startsWith(QLatin1String("15")));
        EXPECT_EQ(after, c.removalLast ? QStringList{} : one) << readerLog().toStdString();
        const QString skipped =
            QStringLiteral("-sans réaction : événement du lecteur 1 suivi d'un plus récent (x %1)")
                .arg(c.removalLast ? 20 : 19);
        EXPECT_TRUE(debug().contains(skipped)) << debug().right(3000).toStdString();
        // Each was shown all the same.
        EXPECT_EQ(mainMemo().count(QString::fromUtf8(c.shown)), 20);
        if (c.removalLast)
            (void)channel.execute(QStringLiteral("insert 1 90"));
        settle();
    }
}

} // namespace

namespace
{

// A page-read reply nothing waits for, told apart from the others by k.
QString pageReply(int k)
{
    return QStringLiteral("event 1 15 %1 90").arg(k, 4, 16, QLatin1Char('0'));
}

} // namespace

// While "Carte?" waits unanswered, the reader sends page-read replies
// nothing waits for, then a card, its removal and the same card again, byte
// for byte. The card is in front of the reader: it gets its strike, the
// first insertion none, and the last card line is the insertion.
TEST_F(CommandOutcome, ACardPutBackBehindWaitingFramesGetsItsStrike)
{
    // In clear: the two insertions are the same frame to the last byte.
    w->form().cbSynchro->setChecked(false);
    reader->engine().setScrambling(false);
    cards::SetRadioIndex(w->form().rgGache, 1);
    for (const int fillers : {10, 70, 300}) {
        SCOPED_TRACE(fillers);
        clearMemos();
        reader->engine().clearLog();
        reader->engine().silenceNext(1);
        w->runner().setReplyTimeout(3000);
        onceTaken(hex("64"), [&] {
            for (int k = 0; k < fillers; ++k)
                (void)channel.execute(pageReply(k));
            (void)channel.execute(QStringLiteral("insert 1 90"));
            (void)channel.execute(QStringLiteral("remove 1"));
            (void)channel.execute(QStringLiteral("insert 1 90"));
        });
        const pages::CommandResult r = w->SendCommand("1", "FD", "64", "00", "00", "0", true);
        EXPECT_TRUE(r.timedOut);
        w->runner().setReplyTimeout(5000);
        settle();
        EXPECT_EQ(taken(hex("34")), 1) << readerLog().toStdString();
        EXPECT_EQ(skippedReactions(), 1) << debug().right(3000).toStdString();
        const QString memo = mainMemo();
        EXPECT_EQ(memo.count(QStringLiteral("insertion carte (")), 2);
        EXPECT_GT(memo.lastIndexOf(QStringLiteral("insertion carte (")),
                  memo.lastIndexOf(QStringLiteral("retrait carte")))
            << memo.right(2000).toStdString();
        // Only replies nothing waits for made room.
        EXPECT_FALSE(debug().contains(QStringLiteral("trames $16 ignorées")));
        EXPECT_FALSE(debug().contains(QStringLiteral("trames $17 ignorées")));
        EXPECT_EQ(debug().contains(QStringLiteral("-file d'attente pleine : trames $15 ignorées (x ")),
                  fillers > 256);
    }
}

// A card comes while "Carte?" waits behind 300 page-read replies nothing
// waits for: the oldest of those make room, the card is shown and struck
// for.
TEST_F(CommandOutcome, ACardArrivingAtAFullQueueIsShownAndStruckFor)
{
    synchronise();
    cards::SetRadioIndex(w->form().rgGache, 1);
    clearMemos();
    reader->engine().clearLog();
    reader->engine().silenceNext(1);
    w->runner().setReplyTimeout(3000);
    onceTaken(hex("64"), [&] {
        for (int k = 0; k < 300; ++k)
            (void)channel.execute(pageReply(k));
        (void)channel.execute(QStringLiteral("insert 1 90"));
    });
    const pages::CommandResult r = w->SendCommand("1", "FD", "64", "00", "00", "0", true);
    EXPECT_TRUE(r.timedOut);
    w->runner().setReplyTimeout(5000);
    settle();
    EXPECT_EQ(mainMemo().count(QStringLiteral("insertion carte (")), 1)
        << mainMemo().right(2000).toStdString();
    EXPECT_EQ(taken(hex("34")), 1) << readerLog().toStdString();
    EXPECT_FALSE(debug().contains(QStringLiteral("trames $16 ignorées")))
        << debug().right(3000).toStdString();
    EXPECT_TRUE(debug().contains(QStringLiteral("-file d'attente pleine : trames $15 ignorées (x ")));
}

// A card event of the link's reader 1 waits behind "Carte?"; a reader on the
// console's TCP server, also numbered 1, sends a removal meanwhile. That is
// another reader: the link's reader gets its strike, no reaction skipped.
TEST_F(CommandOutcome, AnotherSourcesEventOfTheSameNumberLeavesTheReaction)
{
    synchronise();
    startServer();
    cards::SetRadioIndex(w->form().rgGache, 1);
    readersim::ReaderConfig config;
    config.number = 1;
    readersim::SimulatedReader serverReader(config);
    readersim::ServerClient client(&serverReader);
    client.connectTo(QHostAddress::LocalHost, app->dm01->servers().tcpServer().port());
    // Greeted once, and answered.
    ASSERT_EQ(PumpWait::wait(10000, [&] { return !client.lines().isEmpty() && !w->runner().busy(); }),
              PumpWait::Result::Done);
    settle();
    const struct {
        const char* name;
        const char* event; // from the link's reader
        quint8 ins;
    } cases[] = {
        {"a card", "insert 1 90", 0x16},
        {"a Bluetooth identifier", "event 1 1C a1a2a3a4a5a6", 0x1C},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearMemos();
        reader->engine().clearLog();
        reader->engine().silenceNext(1);
        w->runner().setReplyTimeout(3000);
        // The server reader's removal once the link's event waits.
        const auto removal =
            QObject::connect(app->dm01.get(), &Tdm01::replyQueued, w, [&](const QByteArray& reply) {
                if (reply.size() > 2 && quint8(reply[2]) == c.ins)
                    serverReader.sendEvent(0x17, {}, 0x90);
            });
        onceTaken(hex("64"), [&] { (void)channel.execute(QString::fromLatin1(c.event)); });
        const pages::CommandResult r = w->SendCommand("1", "FD", "64", "00", "00", "0", true);
        QObject::disconnect(removal);
        EXPECT_TRUE(r.timedOut);
        w->runner().setReplyTimeout(5000);
        settle();
        EXPECT_TRUE(mainMemo().contains(QStringLiteral("retrait carte"))) << mainMemo().toStdString();
        EXPECT_EQ(taken(hex("34")), 1) << readerLog().toStdString();
        EXPECT_EQ(skippedReactions(), 0) << debug().right(3000).toStdString();
    }
    client.disconnectFrom();
    settle();
}
