// The command transport against simulated readers, over TCP and a pty.
#include "reader_list_controller.h"
#include "readers_area.h"
#include "test_console.h"
#include "test_time.h"
#include "ui_tfprincipale.h"

#include "link/frame_codec.h"
#include "platform/fake_hid_backend.h"
#include "platform/pinger.h"
#include "platform/prompter.h"
#include "platform/pump_wait.h"
#include "platform/serial_catalogue.h"
#include "readersim/pty_endpoint.h"
#include "readersim/server_client.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"

#include <gtest/gtest.h>

#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <iostream>

namespace
{

using platform::PumpWait;
using readersim::FrameLogEntry;

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

enum class Link { Tcp, Pty };

// The time-out the silent reader waits out.
const int kReplyTimeoutMs = TestMs(2000);

class Transport : public ::testing::TestWithParam<Link>
{
protected:
    readersim::Simulator sim;
    readersim::SimulatedReader* reader = nullptr;
    platform::SerialCatalogue* catalogue = nullptr;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    Tdm01* dm = nullptr;
    platform::ScriptedPrompter prompter;
    QList<QPair<int, qint64>> timings;

    void SetUp() override
    {
        readersim::ReaderConfig cfg;
        cfg.number = 1;
        reader = sim.addReader(cfg);
        ASSERT_NE(sim.addTcp(reader, QHostAddress::LocalHost, 10001), nullptr);

        app = StartConsole(FakeServices(&catalogue));
        w = app->window.get();
        dm = app->dm01.get();
        w->Prompter = &prompter;
        StartNow(*w);
        QObject::connect(w, &TfPrincipale::commandTimed, [this](int ins, qint64 ms) {
            timings.append({ins, ms});
        });
        w->runner().setReplyTimeout(AnsweringReaderMs()); // a loaded machine answers late, not never
        w->session().CurrentReader.Link = kLinkIp;
        w->form().eAddrIpLect->setText("127.0.0.1");
    }

    // A failed case shows the console's debug log.
    void TearDown() override
    {
        if (HasFailure() && w)
            std::cerr << "debug log:\n"
                      << MemoText(*w, w->form().MemoDebug).right(6000).toStdString() << '\n';
    }

    // Puts the reader on the link the test is run for.
    void useLink(Link link)
    {
        if (link == Link::Tcp)
            return;
        auto* pty = sim.addPty(reader);
        ASSERT_NE(pty, nullptr);
        const int com = RegisterPortQuietly(*catalogue, pty->slavePath());
        ASSERT_GT(com, 0);
        ASSERT_TRUE(dm->OpenComPort(com));
        w->session().CurrentReader.Link = com;
    }

    void send(const char* ins, const char* p1, const char* p2, const char* p3, bool noData = true)
    {
        w->SendCommand("1", "FD", ins, p1, p2, p3, noData);
    }

    // Frames the reader decoded, oldest first.
    QList<QByteArray> received() const
    {
        QList<QByteArray> out;
        for (const FrameLogEntry& e : reader->engine().log())
            if (e.kind == FrameLogEntry::Kind::In)
                out << e.frame;
        return out;
    }
    // A reader numbered `number`, frames in clear, for the console's TCP
    // server, which is started on loopback; it connects with connectToServer.
    struct ServerReader {
        readersim::SimulatedReader reader;
        readersim::ServerClient client{&reader};
        explicit ServerReader(const readersim::ReaderConfig& config) : reader(config) {}
    };
    std::unique_ptr<ServerReader> serverReader(quint8 number)
    {
        dm->servers().SetServerAddress(QHostAddress::LocalHost);
        EXPECT_TRUE(dm->servers().SetTcpServerActive(true, 0));
        readersim::ReaderConfig config;
        config.number = number;
        config.scrambling = false;
        return std::make_unique<ServerReader>(config);
    }
    void connectToServer(ServerReader& s)
    {
        s.client.connectTo(QHostAddress::LocalHost, dm->servers().tcpServer().port());
    }
    // Connected, and its greeting over.
    [[nodiscard]] bool greeted(ServerReader& s) const
    {
        return PumpWait::wait(TestMs(5000), [&] {
                   return !s.client.lines().isEmpty() && !w->runner().busy() &&
                          w->runner().greetingsWaiting() == 0;
               }) == PumpWait::Result::Done;
    }

    // What the reader logged, a line an entry.
    QString readerLog() const
    {
        QStringList lines;
        for (const FrameLogEntry& e : reader->engine().log())
            lines << e.toLine();
        return lines.join(QLatin1Char('\n'));
    }
};

// Tests that need no particular link.
class TransportOnce : public Transport
{
};

TEST_P(Transport, PageRead)
{
    useLink(GetParam());
    w->form().cbSynchro->setChecked(false);
    reader->engine().setScrambling(false);
    send("15", "00", "00", "0");
    EXPECT_TRUE(w->runner().replyDone());
    EXPECT_TRUE(w->runner().replyOk());
    EXPECT_EQ(w->runner().lastStatus(), 0x90);
    EXPECT_FALSE(w->runner().busy());
    ASSERT_FALSE(received().isEmpty());
    EXPECT_EQ(received().last(), hex("fd0115000000ec"));
    EXPECT_TRUE(w->form().lChrono->text().endsWith(" ms"));
    // the round trip is timed (over TCP the connection first, as 204)
    ASSERT_FALSE(timings.isEmpty());
    if (GetParam() == Link::Tcp) {
        ASSERT_EQ(timings.size(), 2);
        EXPECT_EQ(timings[0].first, 204);
    }
    EXPECT_EQ(timings.last().first, 0x15);
    EXPECT_EQ(w->form().lChrono->text(), QString::number(timings.last().second) + " ms");
    // A fixed size: a new round trip does not lay the window out again.
    EXPECT_EQ(w->form().lChrono->minimumSize(), w->form().lChrono->maximumSize());
    EXPECT_EQ(w->session().LastData, reader->engine().page(0));
}

TEST_P(Transport, SynchronisationThenSecuredCommands)
{
    useLink(GetParam());
    ASSERT_TRUE(w->form().cbSynchro->isChecked());
    w->Synchronise(1);
    EXPECT_EQ(w->runner().lastStatus(), 0x90);
    EXPECT_TRUE(reader->engine().hasSession());
    EXPECT_EQ(w->session().SynchroFailures, 0);
    EXPECT_TRUE(MemoText(*w, w->form().MemoDebug).contains("-Synchro OK"));

    // a secured write goes out scrambled and arrives as written
    // (the LED page: three letters, an odd count that travels with a filler byte)
    w->form().eData->setText(":52:56:42");
    send("A9", "02", "00", "3", false);
    EXPECT_EQ(w->runner().lastStatus(), 0x90);
    EXPECT_EQ(received().last().mid(1, 7), hex("01a902000452564200").left(7));
    EXPECT_EQ(reader->engine().page(3), QByteArray("RVB"));

    // the page read back comes scrambled and is unscrambled
    send("15", "03", "00", "0");
    EXPECT_TRUE(w->runner().replyOk());
    EXPECT_EQ(w->session().LastData, reader->engine().page(3));
    EXPECT_TRUE(MemoText(*w, w->form().MemoDebug).contains(">#> "));
}

TEST_P(Transport, CommandsWithoutWaitUseConsecutiveSessionValues)
{
    useLink(GetParam());
    w->Synchronise(1);
    ASSERT_EQ(w->runner().lastStatus(), 0x90);
    const quint16 s = w->runner().sessionCounter();
    w->form().cbLogDev1->setChecked(true);
    w->form().eData->setText(":52:56:42");
    w->SendCommandNoWait("1", "FD", "A9", "02", "00", "3", false);
    w->SendCommandNoWait("1", "FD", "A9", "02", "00", "3", false);
    const QString log = MemoText(*w, w->form().MemoDebug);
    EXPECT_TRUE(log.contains(QStringLiteral("->%1> ").arg(s)));
    EXPECT_TRUE(log.contains(QStringLiteral("->%1> ").arg(quint16(s + 1))));
    // both are answered well by the reader
    // both replies come back and pass their session check
    // At least the two replies; a listing from a port arriving meanwhile
    // may add its own.
    ASSERT_EQ(platform::PumpWait::wait(TestMs(10000),
                                       [&] { return quint16(w->runner().sessionCounter() - s) >= 2; }),
              platform::PumpWait::Result::Done)
        << "session " << s << " then " << w->runner().sessionCounter() << "\n"
        << MemoText(*w, w->form().MemoDebug).toStdString() << "\nreader:\n"
        << readerLog().toStdString();
    EXPECT_FALSE(MemoText(*w, w->form().MemoDebug).contains("Erreur de synchro"));
    int written = 0;
    for (const FrameLogEntry& e : reader->engine().log())
        if (e.kind == FrameLogEntry::Kind::Out && e.frame.size() > 4 && quint8(e.frame[2]) == 0xA9 &&
            quint8(e.frame[e.frame.size() - 2]) == 0x90)
            ++written;
    EXPECT_EQ(written, 2);
}

// A scrambled frame's P3 holds its data rounded up to even, plus 6, in one
// byte: from 249 data bytes on it would wrap. Such a command never leaves
// scrambled; 248 bytes go out and are read whole by the reader.
TEST_P(Transport, ScrambledCommandWhoseLengthWouldWrapIsRefused)
{
    useLink(GetParam());
    w->Synchronise(1);
    ASSERT_TRUE(reader->engine().hasSession());
    const struct {
        int bytes;
        bool sent;
    } cases[] = {{248, true}, {249, false}, {250, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        reader->engine().clearLog();
        const QByteArray data(c.bytes, '\x22');
        w->form().eData->setText(QString::fromLatin1(data.toHex(':').prepend(':')));
        w->SendCommand("1", "FD", "A9", "04", "00", QString::number(c.bytes), false);
        const QString refused =
            QStringLiteral("-commande refusée: %1 octets de données, trop pour une trame chiffrée")
                .arg(c.bytes);
        EXPECT_EQ(MemoText(*w, w->form().MemoDebug).contains(refused), !c.sent);
        if (!c.sent) {
            EXPECT_TRUE(received().isEmpty());
            continue;
        }
        ASSERT_EQ(received().size(), 1);
        EXPECT_EQ(received().last().mid(6, c.bytes), data);
    }
}

TEST_P(Transport, SilentReaderEndsByTheTimeOut)
{
    useLink(GetParam());
    w->form().cbSynchro->setChecked(false);
    reader->engine().setScrambling(false);
    send("15", "00", "00", "0"); // connects first
    ASSERT_TRUE(w->runner().replyOk());
    reader->engine().silenceNext(1);
    w->runner().setReplyTimeout(kReplyTimeoutMs);
    QElapsedTimer t;
    t.start();
    const pages::CommandResult r = w->SendCommand("1", "FD", "15", "00", "00", "0", true);
    const qint64 took = t.elapsed();
    // The reader took the frame and kept silent; the time-out, and nothing
    // else, ended the wait: not before its own time, not long after it.
    EXPECT_EQ(received().size(), 2);
    EXPECT_TRUE(r.timedOut);
    EXPECT_GE(took, kReplyTimeoutMs - 50);
    EXPECT_LT(took, kReplyTimeoutMs + TestMs(10000));
    EXPECT_TRUE(w->runner().replyDone());
    EXPECT_FALSE(w->runner().replyOk());
    EXPECT_EQ(w->runner().lastStatus(), 0);
    EXPECT_TRUE(MemoText(*w, w->form().MainMemo).contains("pas de réponse"));
}

TEST_F(TransportOnce, ListingOverThePty)
{
    useLink(Link::Pty);
    const int com = w->session().CurrentReader.Link;
    w->form().cbSynchro->setChecked(false);
    reader->engine().setScrambling(false);
    const int before = w->session().Readers.count();
    w->SendCommand("0", "FD", "54", "0", "0", "0", true);
    EXPECT_EQ(w->runner().lastStatus(), 0x90);
    EXPECT_EQ(received().last(), BuildFrame(hex("0054000000")));
    // The reply lists the reader.
    ASSERT_EQ(w->session().Readers.count(), before + 1);
    const TLecteur added = w->session().Readers.entry(before);
    EXPECT_EQ(QStringLiteral("%1|%2|%3").arg(added.Name).arg(added.Link).arg(added.Number),
              QStringLiteral("Q6/7|%1|1").arg(com));
}

TEST_F(TransportOnce, FieldWithoutDigitsIsRefused)
{
    send("15", "00", "00", "");
    EXPECT_EQ(prompter.count("message"), 1);
    EXPECT_FALSE(w->runner().busy());
    EXPECT_TRUE(received().isEmpty());
}

// "Synchro" of the commands menu only fills the command fields.
TEST_F(TransportOnce, SynchroMenuEntryFillsTheCommandFields)
{
    w->form().eData2->setText(":01:02");
    w->form().Synchro1->trigger();
    EXPECT_EQ(w->form().eIns->text(), "E0");
    EXPECT_EQ(w->form().eP1->text(), "00");
    EXPECT_EQ(w->form().eP2->text(), "00");
    EXPECT_EQ(w->form().eP3->text(), "00");
    EXPECT_EQ(w->form().eData2->text(), "");
    EXPECT_TRUE(received().isEmpty());

    w->FrameTextToFields(":A9:03:00:20:0a:ff");
    EXPECT_EQ(w->form().eIns->text(), "A9");
    EXPECT_EQ(w->form().eP3->text(), "20");
    EXPECT_EQ(w->form().eData2->text(), ":0A:FF");
}

TEST_F(TransportOnce, BusyFlagMakesSynchroniseWait)
{
    w->runner().setCommandBusy(true);
    w->Synchronise(1);
    EXPECT_TRUE(received().isEmpty());
    w->runner().setCommandBusy(false);
}

TEST_F(TransportOnce, InitButtonSwitchesTheSessionOptionsOff)
{
    w->form().cbSynchro->setChecked(true);
    w->form().cbVersionAuto->setChecked(true);
    w->form().Button9->click();
    EXPECT_FALSE(w->form().cbSynchro->isChecked());
    EXPECT_FALSE(w->form().cbVersionAuto->isChecked());
    EXPECT_EQ(w->form().btnCommandes->menu(), w->form().pmCommandes);
}

TEST_F(TransportOnce, NothingIsSentOnceTheWindowCloses)
{
    w->form().cbSynchro->setChecked(false);
    reader->engine().setScrambling(false);
    ASSERT_TRUE(w->close());
    send("15", "00", "00", "0");
    EXPECT_FALSE(dm->TcpConnected());
    EXPECT_TRUE(received().isEmpty());
    EXPECT_FALSE(w->runner().busy());
}

TEST_F(TransportOnce, UnreachableIpReaderIsLogged)
{
    w->form().eAddrIpLect->setText("127.0.0.2"); // nobody listens there
    send("15", "00", "00", "0");
    EXPECT_TRUE(MemoText(*w, w->form().MemoDebug).contains(" ip non connecté 127.0.0.2"));
    EXPECT_FALSE(dm->TcpConnected());
    EXPECT_FALSE(w->runner().busy());
    EXPECT_TRUE(received().isEmpty());
}

// A USB reader whose reports are not all written: logged, and the operator told.
TEST(UsbTransport, WriteFailureIsReported)
{
    const struct {
        const char* what;
        int writeResult;
        const char* debug;
        bool status;
    } cases[] = {
        {"nothing written", 0, "-Hid: erreur ecriture usb - nbr write=0", true},
        {"a short write", 9, "-Hid: erreur ecriture usb - nbr write=9", true},
        {"device gone", -1, "-Hid: erreur ecriture usb - nbr write=0", true},
        {"written whole", -2, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ScriptedPrompter prompter;
        UsbConsole usb = StartWithUsbReader(prompter);
        ASSERT_TRUE(usb.app);
        platform::FakeHidBackend* hid = usb.hid;
        TfPrincipale& w = *usb.app->window;
        w.form().cbSynchro->setChecked(false);
        w.runner().setReplyTimeout(100);
        hid->writeResult = c.writeResult;
        if (c.writeResult == -1)
            hid->close();
        w.FlushMemos();
        w.form().MainMemo->clear();
        w.form().MemoDebug->clear();

        w.SendCommand("1", "FD", "15", "00", "00", "0", true);
        const QStringList debug = MemoText(w, w.form().MemoDebug).split('\n');
        const bool logged = std::any_of(debug.begin(), debug.end(), [&](const QString& l) {
            return c.debug && l.endsWith(QLatin1Char(' ') + QString::fromLatin1(c.debug));
        });
        EXPECT_EQ(logged, c.debug != nullptr);
        EXPECT_EQ(MemoText(w, w.form().MainMemo).split('\n').contains("Erreur ecriture usb"), c.status);
        EXPECT_FALSE(w.runner().busy());
    }
}

// The reader delivers a frame in two pieces, and a reader on the console's
// TCP server sends a card removal while the console holds the first piece:
// the reader's frame, a reply or a card insertion, is taken whole, and the
// server reader's removal too.
TEST_P(Transport, AServerLineBetweenTwoPiecesOfAFrame)
{
    useLink(GetParam());
    w->form().cbSynchro->setChecked(false);
    reader->engine().setScrambling(false);
    const std::unique_ptr<ServerReader> server = serverReader(2);
    readersim::SimulatedReader& serverReader = server->reader;
    connectToServer(*server);
    ASSERT_TRUE(greeted(*server));
    // Long enough for the removal to come between the pieces on a busy machine.
    reader->engine().setSplitReplies(TestMs(300));
    // The removal as soon as the console holds the first piece.
    bool removalSent = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!removalSent && !dm->RxBuffer().isEmpty()) {
            removalSent = true;
            serverReader.sendEvent(0x17, {});
        }
    });
    const QByteArray card = hex("a1b2c312340500000000000000012cd20000000000");
    const struct {
        const char* name;
        std::function<void()> act;
        QByteArray expected; // the reader's frame as the console queues it
    } cases[] = {
        {"reply", [&] { send("15", "00", "00", "0"); },
         hex("fd0115") + QByteArray(1, char(reader->engine().page(0).size())) + reader->engine().page(0)},
        {"card insertion", [&] { reader->sendEvent(0x16, card); }, hex("fd011615") + card},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype logFrom = MemoText(*w, w->form().MemoDebug).size();
        removalSent = false;
        watch.start(1);
        c.act();
        const auto logged = [&](const QByteArray& start) {
            return MemoText(*w, w->form().MemoDebug)
                .mid(logFrom)
                .contains(QStringLiteral("<< ") + BytesToColonHex(start));
        };
        EXPECT_EQ(PumpWait::wait(TestMs(5000), [&] { return logged(c.expected) && logged(hex("fd021700")); }),
                  PumpWait::Result::Done);
        watch.stop();
        EXPECT_TRUE(removalSent);
        const QString log = MemoText(*w, w->form().MemoDebug).mid(logFrom);
        EXPECT_FALSE(log.contains(QStringLiteral("-erreur reception"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("FLUSH"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("-TIMEOUT"))) << log.toStdString();
    }
    // The reply was the command's own.
    EXPECT_EQ(w->session().LastData, reader->engine().page(0));
    reader->engine().setSplitReplies(0);
    server->client.disconnectFrom();
}

// With "Resynchro auto", a reader on the TCP server sends card removals while
// the reader in use has a session: they do not move that reader's session
// counter, and its next secured command and scrambled reply go through.
TEST_P(Transport, AServerReadersFramesLeaveTheSessionOfTheReaderInUse)
{
    useLink(GetParam());
    ASSERT_TRUE(w->form().cbSynchro->isChecked());
    dm->servers().SetServerAddress(QHostAddress::LocalHost);
    ASSERT_TRUE(dm->servers().SetTcpServerActive(true, 0));
    readersim::ReaderConfig config;
    config.number = 2;
    readersim::SimulatedReader serverReader(config);
    readersim::ServerClient client(&serverReader);
    client.connectTo(QHostAddress::LocalHost, dm->servers().tcpServer().port());
    ASSERT_EQ(PumpWait::wait(TestMs(5000),
                             [&] {
                                 return !client.lines().isEmpty() && !w->runner().busy() &&
                                        w->runner().greetingsWaiting() == 0;
                             }),
              PumpWait::Result::Done);
    w->Synchronise(1);
    ASSERT_EQ(w->runner().lastStatus(), 0x90);
    const qsizetype logFrom = MemoText(*w, w->form().MemoDebug).size();
    for (int i = 0; i < 3; ++i)
        serverReader.sendEvent(0x17, {});
    ASSERT_EQ(PumpWait::wait(TestMs(5000),
                             [&] {
                                 return MemoText(*w, w->form().MemoDebug)
                                            .mid(logFrom)
                                            .count(QStringLiteral("<< :FD:02:17:00:90")) == 3;
                             }),
              PumpWait::Result::Done);
    send("15", "03", "00", "0");
    EXPECT_TRUE(w->runner().replyOk());
    EXPECT_EQ(w->session().LastData, reader->engine().page(3));
    w->form().eData->setText(":52:56:42");
    send("A9", "02", "00", "3", false);
    EXPECT_EQ(w->runner().lastStatus(), 0x90);
    EXPECT_EQ(reader->engine().page(3), QByteArray("RVB"));
    const QString log = MemoText(*w, w->form().MemoDebug).mid(logFrom);
    EXPECT_FALSE(log.contains(QStringLiteral("Erreur de synchro"))) << log.toStdString();
    client.disconnectFrom();
}

// A command while nothing can be written (no link chosen, a serial port
// closed, no USB reader) fails at once, said as a write that failed; a frame
// of the same instruction from a reader on the TCP server soon after is no
// reply of it.
TEST_F(TransportOnce, CommandWrittenNowhereFailsAtOnce)
{
    w->form().cbSynchro->setChecked(false);
    const std::unique_ptr<ServerReader> server = serverReader(1);
    connectToServer(*server);
    ASSERT_TRUE(greeted(*server));
    w->runner().setReplyTimeout(kReplyTimeoutMs);
    const struct {
        const char* name;
        int link;
    } cases[] = {{"no link chosen", kLinkNone}, {"serial port closed", 7}, {"no USB reader", kLinkUsb}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w->session().CurrentReader.Link = c.link;
        const qsizetype logFrom = MemoText(*w, w->form().MemoDebug).size();
        QTimer::singleShot(50, [&] { server->reader.sendEvent(0x15, "SRV"); });
        QElapsedTimer t;
        t.start();
        const pages::CommandResult r = w->SendCommand("1", "FD", "15", "00", "00", "0", true);
        const qint64 took = t.elapsed();
        EXPECT_TRUE(r.writeFailed);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.timedOut);
        EXPECT_TRUE(r.data.isEmpty());
        EXPECT_LT(took, kReplyTimeoutMs);
        EXPECT_FALSE(w->runner().busy());
        EXPECT_FALSE(w->runner().replyOk());
        // The server reader's frame comes all the same, unawaited.
        ASSERT_EQ(PumpWait::wait(TestMs(5000),
                                 [&] {
                                     return MemoText(*w, w->form().MemoDebug)
                                         .mid(logFrom)
                                         .contains(QStringLiteral("<< :FD:01:15:03:53:52:56:90"));
                                 }),
                  PumpWait::Result::Done);
        const QString log = MemoText(*w, w->form().MemoDebug).mid(logFrom);
        EXPECT_TRUE(log.contains(QStringLiteral("erreur envoi (:FD:01:15:00:00:00:EC)")))
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("-TIMEOUT"))) << log.toStdString();
    }
    server->client.disconnectFrom();
}

// A reader numbered 2 on the TCP server leaves its greeting unanswered, then
// sends frames no command in flight awaits: a card removal in place of the
// reply to a server command, which times out, and a removal long after. Only
// the reply to a command in flight names the reader, so eNumLect stays 1 and
// "Carte ?" still asks the link's reader 1.
TEST_F(TransportOnce, ServerReaderFramesNoCommandAwaitsNameNoReader)
{
    w->form().cbSynchro->setChecked(false);
    reader->engine().setScrambling(false);
    reader->engine().setCardPresent(true);
    w->setReaderNumber(1);
    send("15", "00", "00", "0"); // connects the link
    ASSERT_TRUE(w->runner().replyOk());
    w->form().jvComTimeOut->setValue(TestMs(500));
    const std::unique_ptr<ServerReader> server = serverReader(2); // deaf to the greeting's reader 01
    qsizetype logFrom = 0;
    const auto logged = [&](const QString& text) {
        return MemoText(*w, w->form().MemoDebug).mid(logFrom).contains(text);
    };
    connectToServer(*server);
    ASSERT_EQ(PumpWait::wait(TestMs(10000),
                             [&] {
                                 return !server->client.lines().isEmpty() &&
                                        logged(QStringLiteral("-TIMEOUT lect:"));
                             }),
              PumpWait::Result::Done);
    EXPECT_EQ(w->form().eNumLect->value(), 1);
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"event in place of a server command's reply",
         [&] {
             server->reader.engine().answerWithEvent(0x15, 0x17);
             EXPECT_FALSE(w->SendTcpServerCommand("2", "FD", "15", "00", "00", "0", true, nullptr));
         }},
        {"event long after its unanswered greeting", [&] { server->reader.sendEvent(0x17, {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logFrom = MemoText(*w, w->form().MemoDebug).size();
        c.act();
        ASSERT_EQ(PumpWait::wait(TestMs(5000), [&] { return logged(QStringLiteral("<< :FD:02:17:00:90")); }),
                  PumpWait::Result::Done);
        EXPECT_EQ(w->form().eNumLect->value(), 1);

        const qsizetype clickFrom = MemoText(*w, w->form().MemoDebug).size();
        const qsizetype before = received().size();
        w->form().bCartePres->click();
        ASSERT_EQ(received().size(), before + 1);
        EXPECT_EQ(received().last(), BuildFrame(hex("0164000000")));
        const QString log = MemoText(*w, w->form().MemoDebug).mid(clickFrom);
        EXPECT_TRUE(log.contains(QStringLiteral("  carte présente"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("-TIMEOUT"))) << log.toStdString();
        EXPECT_EQ(w->form().eNumLect->value(), 1);
    }
    server->client.disconnectFrom();
}

// Readers on the TCP server that never answer their greeting: 32 connections
// at once, then one peer that connects, stays silent past its greeting's
// time-out, leaves and comes back. Each greeting ends by its own time-out,
// and the console answers the user's clicks throughout: none is refused.
TEST_F(TransportOnce, SilentServerConnectionsLeaveTheConsoleFree)
{
    w->form().cbSynchro->setChecked(false);
    reader->engine().setScrambling(false);
    w->setReaderNumber(1);
    app->composition->readers().list().AddReaderEntry(kLinkIp, 1, QStringLiteral("127.0.0.1"),
                                                      QStringLiteral("Q6/7 IP"), QString(), false, false);
    const int greetingMs = TestMs(800);
    w->form().jvComTimeOut->setValue(greetingMs);
    dm->servers().SetServerAddress(QHostAddress::LocalHost);
    ASSERT_TRUE(dm->servers().SetTcpServerActive(true, 0));
    const quint16 port = dm->servers().tcpServer().port();

    // "Version" clicked every 100 ms, never inside its own click.
    int clicks = 0;
    int clicksWhileGreeting = 0; // while a greeting's reply is awaited
    bool inClick = false;
    QTimer clicker;
    clicker.setInterval(100);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (std::exchange(inClick, true))
            return;
        ++clicks;
        clicksWhileGreeting += w->runner().greetingsWaiting() > 0 ? 1 : 0;
        w->form().bVersion->setEnabled(true);
        w->form().bVersion->click();
        inClick = false;
    });
    qsizetype logFrom = 0;
    const auto timeOuts = [&] {
        return MemoText(*w, w->form().MemoDebug).mid(logFrom).count(QStringLiteral("-TIMEOUT lect:"));
    };
    const struct {
        const char* name;
        int greetings;
        std::function<void()> run;
    } cases[] = {
        {"32 silent connections", 32,
         [&] {
             std::vector<std::unique_ptr<QTcpSocket>> peers;
             for (int i = 0; i < 32; ++i) {
                 peers.push_back(std::make_unique<QTcpSocket>());
                 peers.back()->connectToHost(QHostAddress::LocalHost, port);
             }
             EXPECT_EQ(PumpWait::wait(TestMs(60000), [&] { return timeOuts() >= 32; }),
                       PumpWait::Result::Done);
         }},
        {"a silent peer that comes back", 4,
         [&] {
             for (int round = 0; round < 4; ++round) {
                 QTcpSocket peer;
                 peer.connectToHost(QHostAddress::LocalHost, port);
                 // Silent past its greeting's time-out.
                 EXPECT_EQ(
                     PumpWait::wait(TestMs(10000), [&] { return peer.canReadLine() && timeOuts() > round; }),
                     PumpWait::Result::Done);
                 peer.abort();
             }
             EXPECT_EQ(PumpWait::wait(TestMs(10000), [&] { return timeOuts() >= 4; }),
                       PumpWait::Result::Done);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logFrom = MemoText(*w, w->form().MemoDebug).size();
        const qsizetype framesBefore = received().size();
        clicks = 0;
        clicksWhileGreeting = 0;
        clicker.start();
        c.run();
        clicker.stop();
        ASSERT_EQ(PumpWait::wait(TestMs(10000),
                                 [&] { return !inClick && dm->servers().TcpServerConnectionCount() == 0; }),
                  PumpWait::Result::Done);
        const QString log = MemoText(*w, w->form().MemoDebug).mid(logFrom);
        EXPECT_EQ(log.count(QStringLiteral("refusé: Commande en cours...")), 0)
            << log.right(3000).toStdString();
        EXPECT_GE(clicksWhileGreeting, 1);
        // Each click read the reader's version.
        EXPECT_GE(received().size() - framesBefore, clicks);
        EXPECT_EQ(timeOuts(), c.greetings);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, Transport, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const auto& info) { return info.param == Link::Tcp ? "Tcp" : "Pty"; });

} // namespace
