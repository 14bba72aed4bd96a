// Faults of a firmware transfer, set on the engine or through the control
// channel: a refused record, a link dropped after a record, a long reboot.
#include "console_side.h"

#include "readersim/control_channel.h"
#include "readersim/reader_engine.h"
#include "readersim/simulated_reader.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

using readersim::ControlChannel;
using readersim::ReaderConfig;
using readersim::ReaderEngine;
using readersim::SimulatedReader;
using readersim::testing::ConsoleSide;

namespace
{

// A reader in its boot loader, in clear, answering through a console's side.
struct BootLoaderReader {
    BootLoaderReader() : reader(config(), nullptr, &clock) { side.scrambling = false; }

    static ReaderConfig config()
    {
        ReaderConfig c;
        c.scrambling = false;
        c.startInBootLoader = true;
        c.rebootMs = 300;
        return c;
    }

    // Status of the reply, -1 without one.
    int ask(quint8 ins, const QByteArray& data = {})
    {
        const QByteArray wire = side.command(1, ins, 0, 0, data);
        const QByteArray frame = UnescapeFrame(wire);
        const auto reply = side.receive(reader.engine().handleFrame(frame));
        return reply ? reply->status : -1;
    }

    ReaderEngine& engine() { return reader.engine(); }

    platform::ManualClock clock;
    SimulatedReader reader;
    ConsoleSide side;
};

TEST(FirmwareFaults, ChosenRecordIsRefusedAndNotKept)
{
    BootLoaderReader r;
    r.engine().injectRecordStatus(2, 0x75);
    EXPECT_EQ(r.ask(0xD0, QByteArray::fromHex("11")), 0x90);
    EXPECT_EQ(r.ask(0xD0, QByteArray::fromHex("22")), 0x75);
    EXPECT_EQ(r.ask(0xD0, QByteArray::fromHex("33")), 0x90); // once only
    ASSERT_EQ(r.engine().firmware().size(), 2);
    EXPECT_EQ(r.engine().firmware()[1].data, QByteArray::fromHex("33"));
}

TEST(FirmwareFaults, LinkDroppedAfterARecord)
{
    BootLoaderReader r;
    r.engine().dropAfterRecord(1);
    EXPECT_EQ(r.ask(0xD0, QByteArray::fromHex("11")), 0x90); // answered, then gone
    EXPECT_FALSE(r.engine().isUp());
    EXPECT_EQ(r.ask(0x54), -1);
    r.clock.advance(100000);
    EXPECT_EQ(r.ask(0x54), -1);
}

TEST(FirmwareFaults, RebootThatNeverEnds)
{
    BootLoaderReader r;
    r.engine().setRebootMs(-1);
    EXPECT_EQ(r.ask(0x01), 0x90);
    r.clock.advance(100000);
    EXPECT_EQ(r.ask(0x54), -1);
}

TEST(FirmwareFaults, ControlChannelCommands)
{
    BootLoaderReader r;
    ControlChannel control;
    control.addReader(&r.reader);
    struct Case {
        const char* line;
        const char* answer;
    } cases[] = {
        {"record 1 2 75", "ok"},    {"record 1 0 75", "error"}, {"record 1 x 75", "error"},
        {"record 1 2 7G", "error"}, {"drop 1 3", "ok"},         {"drop 1 -1", "error"},
        {"reboot 1 never", "ok"},   {"reboot 1 500", "ok"},     {"reboot 1 -5", "error"},
        {"reboot 1 soon", "error"}, {"record 2 1 75", "error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QStringList answer = control.execute(QString::fromLatin1(c.line));
        ASSERT_FALSE(answer.isEmpty());
        EXPECT_TRUE(answer.last().startsWith(QString::fromLatin1(c.answer)));
    }
    // What was set: record 2 refused, the link gone after record 3, reboots of 500 ms.
    EXPECT_EQ(r.ask(0xD0, QByteArray::fromHex("11")), 0x90);
    EXPECT_EQ(r.ask(0xD0, QByteArray::fromHex("22")), 0x75);
    EXPECT_EQ(r.ask(0xD0, QByteArray::fromHex("33")), 0x90);
    EXPECT_FALSE(r.engine().isUp());
    EXPECT_TRUE(control.execute(QStringLiteral("help")).join('\n').contains(QLatin1String("record <id>")));
}

} // namespace
