// The reader tools of the main window against a simulated reader reached
// over TCP on the loopback of the test's own network namespace: the
// read/write test with a card on the reader, a file stored on its display.
#include "reader_list_controller.h"
#include "readers_area.h"
#include "readertools_area.h"
#include "test_console.h"
#include "ui_tfprincipale.h"

#include "link/frame_codec.h"
#include "link/reader_servers.h"
#include "platform/prompter.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"

#include <QCheckBox>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

namespace
{

class ReaderToolsEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        readersim::ReaderConfig cfg;
        cfg.number = 1;
        cfg.versionText = "Reader V 5.70 encod";
        cfg.cardPresent = true;
        reader = sim.addReader(cfg);
        ASSERT_NE(sim.addTcp(reader, QHostAddress::LocalHost, 10001), nullptr);

        app = StartConsole(FakeServices());
        w = app->window.get();
        dm = app->dm01.get();
        w->Prompter = &prompter;
        w->runner().setReplyTimeout(AnsweringReaderMs()); // every command is answered
        Ui::TfPrincipale& f = w->form();
        f.eWait3->setText("0");
        StartNow(*w);
        f.eAddrIpLect->setText("127.0.0.1");
        w->session().Readers.clear();
        app->composition->readers().list().AddReaderEntry(kLinkIp, 1, "127.0.0.1", "Q6/7 IP", QString(),
                                                          false, false);
        w->session().Readers.select(0);
        w->session().CurrentReader = *w->session().Readers.selectedEntry();
        f.eNumLect->setValue(1);
        ASSERT_TRUE(f.cbSynchro->isChecked());
        w->Synchronise(1);
        ASSERT_TRUE(reader->engine().hasSession());
        reader->engine().clearLog();
    }

    // Instructions of the frames the reader decoded, oldest first.
    [[nodiscard]] int received(quint8 ins) const
    {
        int n = 0;
        for (const readersim::FrameLogEntry& e : reader->engine().log())
            n += e.kind == readersim::FrameLogEntry::Kind::In && e.frame.size() > 2 &&
                 static_cast<quint8>(e.frame[2]) == ins;
        return n;
    }
    // P3 of each decoded frame of instruction ins and sub-command p1/p2.
    [[nodiscard]] QList<int> lengths(quint8 ins, quint8 p1, quint8 p2) const
    {
        QList<int> out;
        for (const readersim::FrameLogEntry& e : reader->engine().log())
            if (e.kind == readersim::FrameLogEntry::Kind::In && e.frame.size() > 5 &&
                static_cast<quint8>(e.frame[2]) == ins && static_cast<quint8>(e.frame[3]) == p1 &&
                static_cast<quint8>(e.frame[4]) == p2)
                out << static_cast<quint8>(e.frame[5]);
        return out;
    }

    readersim::Simulator sim;
    readersim::SimulatedReader* reader = nullptr;
    platform::ScriptedPrompter prompter;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    Tdm01* dm = nullptr;
};

// Five pairs: six writes and five reads reach the reader; the last write's
// reply ends the run and is not counted.
TEST_F(ReaderToolsEndToEnd, FivePairsSendSixWritesAndLeaveTheCountersAtFiveZeroFiveZero)
{
    Ui::TfPrincipale& f = w->form();
    f.eNBRW->setValue(5);
    f.bTestRW->click();
    EXPECT_EQ(received(0xA1), 6);
    EXPECT_EQ(received(0x11), 5);
    EXPECT_EQ(f.cWOk->Value(), 5);
    EXPECT_EQ(f.cWErr->Value(), 0);
    EXPECT_EQ(f.cROk->Value(), 5);
    EXPECT_EQ(f.cRErr->Value(), 0);
    EXPECT_EQ(w->session().TestsRemaining, -1);
    EXPECT_EQ(f.bTestRW->property("tag").toInt(), 0);
}

TEST_F(ReaderToolsEndToEnd, A450ByteFileGoesInChunksOf200200And50)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray file;
    for (int i = 0; i < 450; ++i)
        file.append(static_cast<char>((i * 7 + 3) & 0xFF));
    const QString path = dir.filePath("logo.jpg");
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    Ui::TfPrincipale& f = w->form();
    f.cbBip->setChecked(true);
    f.Edit3->setText("custom\\");
    f.JvFilenameEdit1->setText(path);
    EXPECT_EQ(f.Edit3->text(), QStringLiteral("custom\\logo.jpg"));
    f.JvSpinEdit3->setValue(200);
    f.bSendFile->click();

    EXPECT_EQ(lengths(0xC1, 0xC2, 'C'), (QList<int>{200, 200, 50}));
    EXPECT_EQ(lengths(0xC1, 0xC2, 'F').size(), 1);
    const auto& files = reader->engine().tools().files();
    ASSERT_TRUE(files.contains("custom\\logo.jpg"));
    EXPECT_EQ(files.value("custom\\logo.jpg"), file);
    EXPECT_TRUE(prompter.asked().empty());
}

} // namespace

// The reader actions menu starts other areas' work: the read/write test of
// ten pairs, and the "L" button's synchronisation of reader 1.
TEST_F(ReaderToolsEndToEnd, MenuItemsReachTheTestAndTheSynchronisation)
{
    Ui::TfPrincipale& f = w->form();
    f.N10readwrite1->trigger();
    EXPECT_EQ(f.eNBRW->value(), 10);
    EXPECT_EQ(received(0xA1), 11); // the last one ends the run
    EXPECT_EQ(received(0x11), 10);
    EXPECT_EQ(f.cWOk->Value(), 10);
    EXPECT_EQ(f.cROk->Value(), 10);

    // While "Synchro" is disabled nothing is sent, as its button would not act.
    reader->engine().clearLog();
    f.bSynchro->setEnabled(false);
    f.eNumLect->setValue(5);
    f.Button6->click();
    EXPECT_EQ(f.eNumLect->value(), 1);
    EXPECT_EQ(received(0xE0), 0);
    f.bSynchro->setEnabled(true); // as after a version read
    f.Button6->click();
    EXPECT_EQ(received(0xE0), 1);
}

// Port 8889 already taken (in the test's own namespace): each server box
// unticks itself and the status line says why, in French; freed, it starts.
TEST_F(ReaderToolsEndToEnd, ServerOnATakenPortSaysWhy)
{
    Ui::TfPrincipale& f = w->form();
    QTcpServer tcpHolder;
    ASSERT_TRUE(tcpHolder.listen(QHostAddress::Any, ReaderServers::kServerPort));
    QUdpSocket udpHolder;
    ASSERT_TRUE(
        udpHolder.bind(QHostAddress::Any, ReaderServers::kServerPort, QAbstractSocket::DontShareAddress));
    struct Box {
        QCheckBox* box;
        const char* said;
        std::function<bool()> active;
    };
    const Box boxes[] = {
        {f.cbTCPSrv, "Serveur TCP : port 8889 déjà utilisé", [&] { return dm->servers().TcpServerActive(); }},
        {f.cbUDPSrv, "Serveur UDP : port 8889 déjà utilisé", [&] { return dm->servers().UdpServerActive(); }},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.said);
        b.box->click();
        EXPECT_FALSE(b.box->isChecked());
        EXPECT_FALSE(b.active());
        const QStringList status = MemoText(*w, f.MainMemo).split(QLatin1Char('\n'));
        EXPECT_EQ(status.last(), QString::fromUtf8(b.said)) << status.join('|').toStdString();
        EXPECT_TRUE(MemoText(*w, f.MemoDebug).contains(QString::fromUtf8(b.said)));
    }
    tcpHolder.close();
    udpHolder.close();
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.said);
        b.box->click();
        EXPECT_TRUE(b.box->isChecked());
        EXPECT_TRUE(b.active());
        b.box->click();
    }
}
