// The window's fields and the command runner, through the window against a
// simulated reader over TCP: options and delays set in the fields reach the
// runner, and what the runner tells comes back into the fields.
#include "test_console.h"
#include "ui_tfprincipale.h"

#include "link/frame_codec.h"
#include "readersim/simulated_reader.h"
#include "readersim/simulator.h"
#include "readersim/tcp_endpoint.h"

#include <gtest/gtest.h>

namespace
{

class RunnerWindow : public ::testing::Test
{
protected:
    readersim::Simulator sim;
    readersim::SimulatedReader* reader = nullptr;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    platform::ScriptedPrompter prompter;
    QList<qint64> roundTrips;

    void SetUp() override
    {
        readersim::ReaderConfig cfg;
        cfg.number = 1;
        reader = sim.addReader(cfg);
        reader->engine().setScrambling(false);
        ASSERT_NE(sim.addTcp(reader, QHostAddress::LocalHost, 10001), nullptr);
        app = StartConsole(FakeServices());
        w = app->window.get();
        w->Prompter = &prompter;
        StartNow(*w);
        QObject::connect(w, &TfPrincipale::commandTimed, [this](int ins, qint64 ms) {
            if (ins != 204)
                roundTrips.append(ms);
        });
        w->runner().setReplyTimeout(TestMs(2000)); // a loaded machine answers late, not never
        w->session().CurrentReader.Link = kLinkIp;
        w->form().cbSynchro->setChecked(false);
        w->form().eWait3->setText("0");
        w->form().eAddrIpLect->setText("127.0.0.1");
    }

    // The last frame the reader decoded.
    QByteArray lastReceived() const
    {
        QByteArray last;
        for (const readersim::FrameLogEntry& e : reader->engine().log())
            if (e.kind == readersim::FrameLogEntry::Kind::In)
                last = e.frame;
        return last;
    }
    // The last frame the reader decoded once it is `frame`, or what it was at
    // the ceiling.
    QByteArray receivedAtLast(const QByteArray& frame) const
    {
        (void)platform::PumpWait::wait(TestMs(5000), [&] { return lastReceived() == frame; });
        return lastReceived();
    }

    QString debugLines() { return MemoText(*w, w->form().MemoDebug); }
};

} // namespace

// A command body's data goes on the wire from the body itself, and the data
// field shows it; the log option of the field applies.
TEST_F(RunnerWindow, BodyDataGoesOutAndIsShown)
{
    w->form().cbLogInOut->setChecked(true);
    w->form().eData->setText(":0A:0B");
    pages::OperationStep step;
    step.command.reader = 1;
    step.command.ins = 0xA9;
    step.command.p1 = 0x02;
    step.command.p3 = 3;
    step.command.data = QByteArray::fromHex("525642");
    (void)w->runner().send(step);
    const QByteArray frame = BuildFrame(QByteArray::fromHex("01a9020003525642"));
    EXPECT_EQ(receivedAtLast(UnescapeFrame(frame)), UnescapeFrame(frame));
    EXPECT_EQ(w->form().eData->text(), QStringLiteral(":52:56:42"));
    EXPECT_TRUE(debugLines().contains(QStringLiteral(">> ") + BytesToColonHex(frame)));

    // Unchecked: no such line for the next command.
    w->form().cbLogInOut->setChecked(false);
    step.command.data = QByteArray::fromHex("0102");
    step.command.p3 = 2;
    (void)w->runner().send(step);
    const QByteArray second = BuildFrame(QByteArray::fromHex("01a90200020102"));
    EXPECT_EQ(receivedAtLast(UnescapeFrame(second)), UnescapeFrame(second));
    EXPECT_FALSE(debugLines().contains(QStringLiteral(">> ") + BytesToColonHex(second)));
}

// The pause after a TCP send is the field's, and auto-adjust writes the
// tuned delays back into the fields.
TEST_F(RunnerWindow, DelayFieldsAndAutoAdjust)
{
    w->form().eWait2->setText("120");
    w->SendCommand("1", "FD", "15", "00", "00", "0", true);
    ASSERT_EQ(roundTrips.size(), 1);
    EXPECT_GE(roundTrips.last(), 120);

    // Without the pause a round trip is shorter. A busy machine may stall
    // any one of them that long: the best of a few counts.
    w->form().eWait2->setText("0");
    w->form().cbAutoAdj->setChecked(true);
    for (int round = 0; round < 5 && (round == 0 || roundTrips.last() >= 120); ++round) {
        w->session().Adjust.setMax(0);
        w->SendCommand("1", "FD", "15", "00", "00", "0", true);
        ASSERT_EQ(roundTrips.size(), 2 + round);
    }
    EXPECT_LT(roundTrips.last(), 120);
    AutoAdjust expected;
    const AutoAdjust::Result a = expected.add(roundTrips.last());
    EXPECT_EQ(w->form().eWait2->text(), QString::number(a.wait2));
    EXPECT_EQ(w->form().eWait3->text(), QString::number(a.wait3));
    EXPECT_EQ(w->form().lChrono->text(), QString::number(roundTrips.last()) + " ms");
}

// A TCP reader connected by address: both address fields show it, and the
// next command goes there.
TEST_F(RunnerWindow, ConnectedAddressFillsTheAddressFields)
{
    w->form().eAddrIpLect->setText("127.0.0.2"); // nobody listens there
    w->form().eIPfixe->setText("10.0.0.9");
    ASSERT_TRUE(w->ConnectTcpReader("127.0.0.1"));
    EXPECT_EQ(w->form().eAddrIpLect->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w->form().eIPfixe->text(), QStringLiteral("127.0.0.1"));
    w->SendCommand("1", "FD", "15", "00", "00", "0", true);
    EXPECT_EQ(receivedAtLast(QByteArray::fromHex("fd0115000000ec")), QByteArray::fromHex("fd0115000000ec"));
    EXPECT_TRUE(w->runner().replyOk());
}
