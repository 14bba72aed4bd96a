// The cards area as the window runs it: card events dispatched by the window
// reach the tab and follow with their door strike; the tab's buttons send
// their frames. First against a fake link, then against the simulated reader.
#include "cards_area.h"
#include "readers_area.h"
#include "test_console.h"
#include "ui_tfprincipale.h"

#include "cards/card_grid_controller.h"
#include "cards/card_grid_dialog.h"
#include "cards/cards_controller.h"
#include "controls/ctl_led.h"
#include "reader_list_controller.h"

#include "link/card_text.h"
#include "link/fake_link.h"
#include "link/frame_codec.h"
#include "platform/network_info.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"
#include "readersim/control_channel.h"
#include "readersim/frame_log.h"
#include "readersim/pty_endpoint.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMap>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <iostream>

namespace
{

using platform::PumpWait;

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// A reply or event frame as a reader sends it.
QByteArray replyFrame(quint8 ins, const QByteArray& data, quint8 status)
{
    QByteArray body;
    body.append(char(1)).append(char(ins)).append(char(data.size())).append(data).append(char(status));
    return BuildFrame(body);
}

// The window on a fake link, the start-up routine not run: a reader that
// answers each command by its instruction byte.
class CardsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConsoleOptions options;
        options.network = std::make_shared<platform::FakeNetworkInfo>();
        options.prompter = &prompter;
        app = StartConsole(FakeServices(), options);
        w = app->window.get();
        w->Timer1.stop();
        dm = app->dm01.get();
        w->runner().setReplyTimeout(AnsweringReaderMs());
        dm->substituteLink(&link);
        ASSERT_TRUE(link.open());
        w->session().CurrentReader.Link = 1;
        w->setReaderNumber(1);
        w->form().cbSynchro->setChecked(false);
        QObject::connect(&link, &FakeLink::wrote, &link, [this](const QByteArray& bytes) {
            const QByteArray frame = UnescapeFrame(bytes);
            sent << frame.mid(2, 4); // instruction, P1, P2, P3
            const quint8 ins = quint8(frame.at(2));
            const auto answer = answers.value(ins, {QByteArray(), quint8(0x90)});
            const QByteArray arrival =
                arrivals.contains(ins) ? arrivals.value(ins) : replyFrame(ins, answer.first, answer.second);
            QMetaObject::invokeMethod(
                &link, [this, arrival] { link.arrive(arrival); }, Qt::QueuedConnection);
        });
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "debug log:\n"
                      << MemoText(*w, w->form().MemoDebug).right(6000).toStdString() << '\n';
        dm->substituteLink(nullptr);
        app.reset();
    }

    // Pumps until the condition holds (false after a ceiling against a hang).
    bool waitFor(const std::function<bool()>& condition)
    {
        return PumpWait::wait(TestMs(30000), condition) == PumpWait::Result::Done;
    }
    QString mainMemo() { return MemoText(*w, w->form().MainMemo); }

    platform::ScriptedPrompter prompter;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    Tdm01* dm = nullptr;
    FakeLink link;
    QList<QByteArray> sent;
    // Reply data and status by instruction (default: no data, 0x90).
    QMap<quint8, QPair<QByteArray, quint8>> answers;
    // Bytes that arrive instead, by instruction.
    QMap<quint8, QByteArray> arrivals;
};

TEST_F(CardsWindow, InsertedCardFillsTheTabStrikesAndRemovalClearsIt)
{
    Ui::TfPrincipale& f = w->form();
    f.eNom->setText(q("DUPONT"));
    struct Case {
        int option; // rgGache item
        QByteArray strike;
    } cases[] = {
        {1, hex("34000200")}, // "ok": granted, 2 s
        {2, hex("34010200")}, // "nok": refused
        {0, {}},              // "aucune": no strike
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        sent.clear();
        cards::SetRadioIndex(f.rgGache, c.option);
        // Index word 1 = 5, 300 points with their check, centre 1234.
        link.arrive(replyFrame(0x16,
                               hex("a1b2c3"
                                   "1234"
                                   "0500000000000000012cd20000000000"),
                               0x90));
        ASSERT_TRUE(waitFor([&] { return f.ePoints->value() == 300; }));
        if (!c.strike.isEmpty())
            ASSERT_TRUE(waitFor([&] { return !sent.isEmpty(); }));
        else
            (void)PumpWait::wait(200, [] { return false; });
        EXPECT_EQ(sent, c.strike.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{c.strike});
        EXPECT_EQ(f.eCentre->Caption(), q("1234"));
        EXPECT_EQ(f.eIndice->value(), 5);
        EXPECT_TRUE(mainMemo().contains(q("insertion carte (sht) - centre 1234 - indices 5 ")));

        link.arrive(replyFrame(0x17, {}, 0x90));
        ASSERT_TRUE(waitFor([&] { return f.ePoints->value() == 0; }));
        EXPECT_EQ(f.eCentre->Caption(), q("0000"));
        EXPECT_EQ(f.eIndice->value(), 1);
        EXPECT_TRUE(f.eNom->text().isEmpty());
        EXPECT_TRUE(mainMemo().endsWith(q("retrait carte")));
    }
}

// What a card event asks of the other areas: "ok+aff" and "nok+aff" send the
// screen tab's message as its own button does, "playlist" runs the play list.
TEST_F(CardsWindow, InsertedCardHandsOnToTheScreenTabAndThePlayList)
{
    Ui::TfPrincipale& f = w->form();
    const QByteArray insertion = replyFrame(0x16,
                                            hex("a1b2c3"
                                                "1234"
                                                "0500000000000000012cd20000000000"),
                                            0x90);
    struct Case {
        int option; // rgGache item
        const char* text;
        int background;
    } cases[] = {{3, "Passage autorisé", 0}, {4, "Passage refusé", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // The frames of the tab's own button for that message.
        f.cBgColor->setCurrentIndex(c.background);
        f.Edit1->setText(q(c.text));
        sent.clear();
        f.bSendMsg->click();
        const QList<QByteArray> message = sent;
        const QString shown = f.Edit1->text(); // as the tab fits it
        ASSERT_FALSE(message.isEmpty());

        f.cBgColor->setCurrentIndex(1 - c.background);
        f.Edit1->clear();
        link.arrive(replyFrame(0x17, {}, 0x90));
        ASSERT_TRUE(waitFor([&] { return f.ePoints->value() == 0; }));
        cards::SetRadioIndex(f.rgGache, c.option);
        sent.clear();
        link.arrive(insertion);
        ASSERT_TRUE(waitFor([&] { return sent.size() > message.size(); }));
        (void)PumpWait::wait(300, [] { return false; });
        EXPECT_EQ(sent, QList<QByteArray>{hex(c.option == 3 ? "34000200" : "34010200")} + message);
        EXPECT_EQ(f.Edit1->text(), shown);
        EXPECT_EQ(f.cBgColor->currentIndex(), c.background);
    }

    // "playlist": the rows of the play-list page are sent, no strike.
    const QStringList rows[] = {{"", "54", "0", "0", "0", ""}, {"", "37", "0", "1", "0", ""}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 6; ++c)
            f.sgCommandes->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    link.arrive(replyFrame(0x17, {}, 0x90));
    ASSERT_TRUE(waitFor([&] { return f.ePoints->value() == 0; }));
    cards::SetRadioIndex(f.rgGache, 5);
    sent.clear();
    link.arrive(insertion);
    ASSERT_TRUE(waitFor([&] { return sent.size() >= 2 && f.btnCmdPlayList->isEnabled(); }));
    (void)PumpWait::wait(200, [] { return false; });
    EXPECT_EQ(sent, (QList<QByteArray>{hex("54000000"), hex("37000100")}));
}

TEST_F(CardsWindow, BarcodeStrikesForOneSecond)
{
    cards::SetRadioIndex(w->form().rgGache, 1);
    link.arrive(replyFrame(0x1B, hex("313233"), 0x90));
    ASSERT_TRUE(waitFor([&] { return !sent.isEmpty(); }));
    EXPECT_EQ(sent, QList<QByteArray>{hex("34000100")});
    EXPECT_TRUE(mainMemo().contains(q("-code Barre 1 2 3 ")));
}

TEST_F(CardsWindow, CardButtonSendsItsFrame)
{
    struct Case {
        quint8 status;
        const char* line;
    } cases[] = {{0x90, "  carte présente"}, {0x71, "  pas carte présente"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        sent.clear();
        answers[0x64] = {QByteArray(), c.status};
        w->form().bCartePres->click();
        EXPECT_EQ(sent, QList<QByteArray>{hex("64000000")});
        EXPECT_TRUE(mainMemo().endsWith(q(c.line)));
    }
}

// The points correction speaks to the main memo only, not to the memo of the
// tab shown beside it.
TEST_F(CardsWindow, PointsCorrectionLinesGoToTheMainMemoAlone)
{
    Ui::TfPrincipale& f = w->form();
    f.JvPageControl2->setCurrentWidget(f.tsPassage);
    f.mmoDegrade->clear();
    f.ePoints->setValue(300);
    app->composition->cards().controller().timerRWPts().start(1);
    ASSERT_TRUE(waitFor([&] { return mainMemo().contains(q("Information 'points' corrigée")); }));
    EXPECT_TRUE(mainMemo().contains(q("Information 'points' non valide")));
    EXPECT_EQ(sent.last(), hex("a1003803"));
    const QString echo = MemoText(*w, f.mmoDegrade);
    EXPECT_FALSE(echo.contains(q("Information 'points'"))) << echo.toStdString();
}

TEST_F(CardsWindow, ReadButtonFillsTheFieldsFromTheReplies)
{
    Ui::TfPrincipale& f = w->form();
    answers[0x11] = {PackText6(QByteArray("DUPONT") + QByteArray(15, ' ')), 0x90};
    f.bReadCard->click();
    EXPECT_EQ(sent, (QList<QByteArray>{hex("64000000"), hex("1100b010"), hex("1100a010"), hex("11004010"),
                                       hex("37000100")})); // the closing beep of "Bip"
    EXPECT_EQ(f.eNom->text(), q("DUPONT") + QString(14, QLatin1Char(' ')));
}

// A step of "Ecriture carte" is judged by its own reply alone: a card event
// before or after it changes nothing, and a reader that lost its session
// (0x53) has not written.
TEST_F(CardsWindow, WriteStepIsJudgedByItsOwnReply)
{
    Ui::TfPrincipale& f = w->form();
    cards::SetRadioIndex(f.rgGache, 0);
    const QByteArray event = replyFrame(0x17, {}, 0x90);
    const struct {
        const char* name;
        QByteArray arrival;
    } cases[] = {
        {"no reply, an event meanwhile", event},
        {"an event, then the session lost", event + replyFrame(0xA1, {}, 0x53)},
        {"refused, then an event", replyFrame(0xA1, {}, 0x6A) + event},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        w->FlushMemos();
        f.MemoDebug->clear();
        arrivals[0xA1] = c.arrival;
        w->runner().setReplyTimeout(300); // the first case waits it out
        f.ePoints->setValue(300);
        f.bWriteCard->click();
        (void)PumpWait::wait(200, [] { return false; });
        EXPECT_EQ(sent, (QList<QByteArray>{hex("64000000"), hex("a1003803")}));
        EXPECT_TRUE(MemoText(*w, f.MemoDebug).contains(q("-erreur survenue")));
    }
}

TEST_F(CardsWindow, CentreDoubleClickTakesFourDigits)
{
    TCTLLEDLabel* led = w->form().eCentre;
    struct Case {
        const char* typed;
        const char* shown;
        quint32 colour;
    } cases[] = {
        {"0042", "0042", cards::kCentreBlue}, {"42", "0042", cards::kCentreBlue}, // refused, the code stays
        {"0000", "0000", cards::kCentreRed},  {"12A34", "12A34", cards::kCentreRed}, // the letter is kept
        {"1A2", "12A34", cards::kCentreRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompter.answerText(q(c.typed));
        QTest::mouseDClick(led, Qt::LeftButton);
        EXPECT_EQ(led->Caption(), q(c.shown));
        EXPECT_EQ(led->LED()->ActiveColor(), c.colour);
    }
}

// The window against the simulated reader in the test's own namespace.
enum class LinkKind { Tcp, Pty };

class CardsWindowEndToEnd : public ::testing::TestWithParam<LinkKind>
{
protected:
    void SetUp() override
    {
        readersim::ReaderConfig cfg;
        cfg.number = 1;
        reader = sim.addReader(cfg);
        channel.addReader(reader);
        ASSERT_NE(sim.addTcp(reader, QHostAddress::LocalHost, 10001), nullptr);
        app = StartConsole(FakeServices(&catalogue));
        w = app->window.get();
        w->Prompter = &prompter;
        StartNow(*w);
        app->window->runner().setReplyTimeout(AnsweringReaderMs()); // every command is answered
        w->setReaderNumber(1);
        if (GetParam() == LinkKind::Tcp) {
            w->session().CurrentReader.Link = kLinkIp;
            w->form().eAddrIpLect->setText(QStringLiteral("127.0.0.1"));
        } else {
            auto* pty = sim.addPty(reader);
            ASSERT_NE(pty, nullptr);
            const int com = RegisterPortQuietly(*catalogue, pty->slavePath());
            ASSERT_GT(com, 0);
            ASSERT_TRUE(app->dm01->OpenComPort(com));
            w->session().CurrentReader.Link = com;
        }
        w->Synchronise(1);
        ASSERT_TRUE(reader->engine().hasSession());
        reader->engine().setCardPresent(true);
    }

    // A failed case shows the console's debug log.
    void TearDown() override
    {
        if (HasFailure() && w)
            std::cerr << "debug log:\n"
                      << MemoText(*w, w->form().MemoDebug).right(6000).toStdString() << '\n';
    }

    [[nodiscard]] QByteArray card(int from, int count) const
    {
        return reader->engine().card().bytes(from, count);
    }

    readersim::Simulator sim;
    readersim::SimulatedReader* reader = nullptr;
    readersim::ControlChannel channel;
    platform::SerialCatalogue* catalogue = nullptr;
    platform::ScriptedPrompter prompter;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
};

TEST_P(CardsWindowEndToEnd, PointsAndNameWrittenAndReadBack)
{
    Ui::TfPrincipale& f = w->form();
    f.ePoints->setValue(300);
    f.eNom->setText(q("Dupont"));
    f.eDateAcces->setDate(QDate(2024, 6, 30)); // within the card's dates
    f.bWriteCard->click();
    EXPECT_EQ(card(0x38, 3), hex("012cd2"));
    EXPECT_EQ(card(0xB0, 16), PackText6(QByteArray("DUPONT") + QByteArray(15, ' ')));

    f.ePoints->setValue(0);
    f.eNom->clear();
    f.bReadCard->click();
    EXPECT_EQ(f.eNom->text(), q("DUPONT") + QString(14, QLatin1Char(' ')));
}

TEST_P(CardsWindowEndToEnd, InsertedCardEventStrikesThroughTheWindow)
{
    Ui::TfPrincipale& f = w->form();
    reader->engine().card().setBytes(0x30, hex("05000000000000 00 012cd2 1234000000"));
    cards::SetRadioIndex(f.rgGache, 2); // "nok"
    ASSERT_EQ(channel.execute(QStringLiteral("insert 1 90")).last(), QStringLiteral("ok"));
    const auto struck = [this] {
        for (const auto& e : reader->engine().log())
            if (e.text.contains(QStringLiteral("door strike refused 2 s")))
                return true;
        return false;
    };
    ASSERT_EQ(PumpWait::wait(TestMs(30000), struck), PumpWait::Result::Done);
    EXPECT_EQ(f.ePoints->value(), 300);
    EXPECT_EQ(f.eIndice->value(), 5);

    ASSERT_EQ(channel.execute(QStringLiteral("remove 1")).last(), QStringLiteral("ok"));
    ASSERT_EQ(PumpWait::wait(TestMs(30000), [&] { return f.ePoints->value() == 0; }), PumpWait::Result::Done);
    EXPECT_EQ(f.eIndice->value(), 1);
}

// "RAZ Casier" while another command runs: it waits a quarter second once,
// then clears the card's locker if that command is over, or gives up.
TEST_P(CardsWindowEndToEnd, LockerResetWaitsOnceForACommandInProgress)
{
    const bool tcp = GetParam() == LinkKind::Tcp;
    app->composition->readers().list().AddReaderEntry(w->session().CurrentReader.Link, 1,
                                                      tcp ? QStringLiteral("127.0.0.1") : QString(),
                                                      QStringLiteral("Q6/7"), QString(), false, false);
    w->session().Readers.select(0);
    struct Case {
        int busyForMs; // -1: stays busy
        const char* locker;
    } cases[] = {{-1, "0005fa"}, {100, "000000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.busyForMs);
        reader->engine().card().setBytes(0xC0, hex("0005fa"));
        w->runner().setCommandBusy(true);
        if (c.busyForMs >= 0)
            QTimer::singleShot(c.busyForMs, w, [this] { w->runner().setCommandBusy(false); });
        w->form().RAZCasier1->trigger();
        w->runner().setCommandBusy(false);
        EXPECT_EQ(card(0xC0, 3), hex(c.locker));
    }
    EXPECT_TRUE(MemoText(*w, w->form().MainMemo).contains(q(" casier #libre")));
}

// A prompter whose dialogs stay open a while, as a person reads them: their
// own event loop runs meanwhile.
class SlowPrompter final : public platform::Prompter
{
public:
    void message(const QString&, const QString& text, Icon) override
    {
        shown << text;
        QEventLoop loop;
        QTimer::singleShot(1500, &loop, &QEventLoop::quit);
        loop.exec();
    }
    bool question(const QString&, const QString&) override { return false; }
    bool confirm(const QString&, const QString&) override { return false; }
    std::optional<QString> input(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QStringList shown;
};

// Six insertion events 50 ms apart while "Lire carte" runs, with the locker
// read and the points correction on and the grid open: the link keeps being
// read, each event's locker read (unless a newer event of the reader waited,
// then said without reaction) is answered in turn and no "no card" is said
// with the card on the coupler.
TEST_P(CardsWindowEndToEnd, BurstOfCardEventsDuringAReadIsHandledInOrder)
{
    if (GetParam() != LinkKind::Tcp)
        GTEST_SKIP() << "the TCP link is the one at stake";
    Ui::TfPrincipale& f = w->form();
    SlowPrompter slow;
    w->Prompter = &slow;
    w->runner().setReplyTimeout(AnsweringReaderMs()); // a loaded machine answers late, not never
    f.cbCasier->setChecked(true);
    f.cbCorrPts->setChecked(true);
    f.bAffGrille->click();
    // Points 300 with a wrong check byte; locker 7.
    reader->engine().card().setBytes(0x30, hex("05000000000000 00 012c00 1234000000"));
    reader->engine().card().setBytes(0xC0, hex("0007f7"));
    const auto commands = [this](const QByteArray& head) {
        int n = 0;
        for (const auto& e : reader->engine().log())
            n += e.kind == readersim::FrameLogEntry::Kind::In &&
                 UnescapeFrame(e.frame).mid(2, head.size()) == head;
        return n;
    };
    int events = 0;
    QTimer burst;
    burst.setInterval(50);
    QObject::connect(&burst, &QTimer::timeout, [&] {
        (void)channel.execute(QStringLiteral("insert 1 90"));
        if (++events == 6)
            burst.stop();
    });
    burst.start();
    QElapsedTimer clock;
    clock.start();
    f.bReadCard->click();
    const auto skipped = [&] {
        static const QRegularExpression said(q("-sans réaction : .* \\(x (\\d+)\\)"));
        int n = 0;
        for (auto m = said.globalMatch(MemoText(*w, f.MemoDebug)); m.hasNext();)
            n += m.next().captured(1).toInt();
        return n;
    };
    ASSERT_EQ(PumpWait::wait(TestMs(60000),
                             [&] { return events == 6 && commands(hex("1100c003")) + skipped() == 6; }),
              PumpWait::Result::Done)
        << commands(hex("1100c003")) << " locker reads, " << skipped() << " without";
    // The points corrections run too.
    (void)PumpWait::wait(TestMs(30000), [&] { return commands(hex("a10038")) >= 1; });
    EXPECT_GE(commands(hex("a10038")), 1);
    EXPECT_LT(clock.elapsed(), TestMs(120000)); // a hang; the order is checked above
    EXPECT_FALSE(slow.shown.contains(q("Aucune carte présente"))) << slow.shown.join('|').toStdString();
    const QString log = MemoText(*w, f.MemoDebug);
    EXPECT_FALSE(log.contains(q("TIMEOUT"))) << log.toStdString();
    EXPECT_FALSE(log.contains(q("mal formée"))) << log.toStdString();
    EXPECT_EQ(f.eNom->text().trimmed(), QString());
    w->Prompter = &prompter;
}

// The end date field starts, and comes back after a removal, on a date the
// card can hold, so "Ecriture carte" goes through without picking one; a date
// past the card's last year is refused with the range it holds.
TEST_P(CardsWindowEndToEnd, EndDateFieldStaysWithinTheCardsDates)
{
    Ui::TfPrincipale& f = w->form();
    const auto writeAndCheck = [&] {
        prompter.clear();
        f.ePoints->setValue(7);
        f.bWriteCard->click();
        EXPECT_EQ(prompter.count(QStringLiteral("message")), 0);
        EXPECT_EQ(card(0x38, 3), hex("0007f8"));
        const QByteArray stamp = card(0x4B, 3);
        const quint32 value =
            (quint32(quint8(stamp[0])) << 16) | (quint32(quint8(stamp[1])) << 8) | quint32(quint8(stamp[2]));
        EXPECT_EQ(DecodeDateStamp(value).date(), f.eDateAcces->date());
    };
    {
        SCOPED_TRACE("as the window starts");
        writeAndCheck();
    }
    {
        SCOPED_TRACE("after a removal");
        f.eDateAcces->setDate(QDate(2012, 5, 1));
        ASSERT_EQ(channel.execute(QStringLiteral("remove 1")).last(), QStringLiteral("ok"));
        ASSERT_EQ(PumpWait::wait(TestMs(30000), [&] { return f.ePoints->value() == 0; }),
                  PumpWait::Result::Done);
        EXPECT_NE(f.eDateAcces->date(), QDate(2012, 5, 1));
        reader->engine().setCardPresent(true);
        writeAndCheck();
    }
    {
        SCOPED_TRACE("a date the card cannot hold");
        prompter.clear();
        const QByteArray before = card(0x38, 3);
        f.ePoints->setValue(9);
        f.eDateAcces->setDate(QDate(2026, 3, 1));
        f.bWriteCard->click();
        ASSERT_EQ(prompter.asked().size(), 1U);
        EXPECT_TRUE(prompter.asked().front().text.contains(q("2010 à 2025")));
        EXPECT_EQ(card(0x38, 3), before);
    }
}

// A card refuses writes into block 0x00 (its serial): "Créer carte" writes
// the other blocks and says it went well.
// "Créer carte" and the grid's "ecrire carte" both write the whole card.
TEST_P(CardsWindowEndToEnd, CreatedConfigCardIsWrittenAndSaidOk)
{
    Ui::TfPrincipale& f = w->form();
    const QByteArray serial = card(0, 16);
    const std::function<void()> triggers[] = {
        [&] { f.bCarteConfig->click(); },
        [&] {
            f.bAffGrille->click();
            ASSERT_NE(app->composition->cards().grid().gridDialog(), nullptr);
            app->composition->cards().grid().gridDialog()->bEcrireCarte->click();
        },
    };
    for (const auto& trigger : triggers) {
        reader->engine().card().setBytes(0x80, hex("aa"));
        f.MemoDebug->clear();
        trigger();
        EXPECT_EQ(card(0, 16), serial);
        EXPECT_EQ(card(0x30, 3), hex("0001fe"));
        EXPECT_EQ(card(0x36, 5), hex("ca02010101"));
        EXPECT_EQ(card(0x45, 3), hex("00b44b"));
        EXPECT_EQ(card(0x80, 1), hex("00"));
        const QString memo = MemoText(*w, f.MemoDebug);
        EXPECT_TRUE(memo.contains(q("-ecriture carte de config ok")));
        EXPECT_FALSE(memo.contains(q("erreur bloc")));
        // Nothing tells the operator of a refusal while the card is said written.
        EXPECT_FALSE(MemoText(*w, f.MainMemo).contains(q("erreur")))
            << MemoText(*w, f.MainMemo).toStdString();
        f.MainMemo->clear();
    }
}

// The grid's "Lire carte": the card is looked for once; a block the reader
// refused, or one it never answered, is told in the main memo, and the
// other blocks are read all the same.
TEST_P(CardsWindowEndToEnd, GridReadAsksForTheCardOnceAndTellsTheBlocksItCouldNotRead)
{
    Ui::TfPrincipale& f = w->form();
    w->runner().setReplyTimeout(3000); // a loaded machine answers late, not never
    f.bAffGrille->click();
    cards::TfrmCCGrid* grid = app->composition->cards().grid().gridDialog();
    ASSERT_NE(grid, nullptr);
    reader->engine().card().setBytes(0x40, hex("0102030405060708090a0b0c0d0e0f10"));
    const auto received = [this](quint8 ins) {
        int n = 0;
        for (const auto& e : reader->engine().log())
            n += e.kind == readersim::FrameLogEntry::Kind::In && quint8(UnescapeFrame(e.frame).at(2)) == ins;
        return n;
    };
    struct Case {
        const char* name;
        std::function<void()> fault;
        const char* said; // in the main memo; empty: nothing said
    } cases[] = {
        {"every block read", [] {}, ""},
        {"first block refused", [this] { reader->engine().injectStatus(0x11, 0x6A); },
         "*lecture carte : blocs non lus $00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.MainMemo->clear();
        reader->engine().clearLog();
        c.fault();
        grid->bReadFullCard->click();
        EXPECT_EQ(received(0x64), 1);
        EXPECT_EQ(received(0x11), 16);
        EXPECT_EQ(app->composition->cards().grid().cardImage()[0x4F], 0x10);
        const QString memo = MemoText(*w, f.MainMemo);
        if (*c.said)
            EXPECT_TRUE(memo.contains(q(c.said))) << memo.toStdString();
        else
            EXPECT_FALSE(memo.contains(q("lecture carte"))) << memo.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Links, CardsWindowEndToEnd, ::testing::Values(LinkKind::Tcp, LinkKind::Pty),
                         [](const auto& info) { return info.param == LinkKind::Tcp ? "Tcp" : "Pty"; });

} // namespace
