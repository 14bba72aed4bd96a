// The simulated card: memory, card commands and the card events.
#include "console_side.h"

#include "readersim/command_stream.h"
#include "readersim/control_channel.h"
#include "readersim/reader_engine.h"
#include "readersim/simulated_reader.h"

#include "link/frame_codec.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using readersim::CardSlot;
using readersim::CommandStream;
using readersim::ReaderConfig;
using readersim::ReaderEngine;
using readersim::testing::ConsoleSide;
using readersim::testing::CountingRandom;

namespace
{

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

// Each card test gets a fresh engine with a default configuration, read through a command stream
// and answered by a console side's receive rules; the engine is declared last, so the console and
// stream it is given to already exist.
class CardTest : public ::testing::Test
{
protected:
    CardTest() : engine(ReaderConfig{}, nullptr, CountingRandom())
    {
        // The 0xE0 exchange comes first so the console's counter and the engine's session agree
        // before any scrambled write.
        const auto r = ask(console.command(1, 0xE0, 0, 0));
        EXPECT_TRUE(r && r->status == 0x90);
    }

    std::optional<ConsoleSide::Reply> ask(const QByteArray& wire)
    {
        QByteArray back;
        QList<QByteArray> frames = stream.feed(wire);
        // A read's P3 is a count, not data: the frame is taken once the link goes quiet.
        frames += stream.flushIdle();
        // Each released frame is handled in order, and all the reply bytes go to receive as one
        // chunk; receive takes the first whole frame and keeps the rest in console.rx.
        for (const QByteArray& frame : frames)
            back += engine.handleFrame(frame);
        return console.receive(back);
    }
    // A command without data whose P3 is a count.
    std::optional<ConsoleSide::Reply> read(quint8 ins, quint8 p2, quint8 p3)
    {
        // Built by hand because console.command would set P3 to the data size: here P3 is a byte
        // count with nothing behind it, so the frame waits in the stream for the idle flush in
        // ask.
        return ask(BuildFrame(QByteArray(1, 1) + QByteArray(1, char(ins)) + QByteArray(1, 0) +
                              QByteArray(1, char(p2)) + QByteArray(1, char(p3))));
    }
    // Gives 0 when no whole reply came back, a status none of the cases expect.
    quint8 write(quint8 address, const QByteArray& data)
    {
        const auto r = ask(console.command(1, 0xA1, 0, address, data));
        return r ? r->status : 0;
    }

    ConsoleSide console;
    CommandStream stream;
    ReaderEngine engine;
};

TEST_F(CardTest, WritesAndReadsTheCardMemory)
{
    engine.setCardPresent(true);
    EXPECT_EQ(write(0x38, hex("012cd2")), 0x90);
    // An odd length travels scrambled with a filler byte: only P3 bytes are written.
    EXPECT_EQ(engine.card().bytes(0x38, 4), hex("012cd200"));
    EXPECT_EQ(write(0xB0, QByteArray(16, 'x')), 0x90);
    const auto r = read(0x11, 0xB0, 16);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    EXPECT_EQ(r->data, QByteArray(16, 'x'));
    EXPECT_EQ(read(0x11, 0x00, 8)->data, engine.card().bytes(0, 8));
}

TEST_F(CardTest, RefusedCardCommands)
{
    struct Case {
        const char* what;
        bool present;
        quint8 ins, p2, p3;
        quint8 status;
    } cases[] = {
        {"no card, presence", false, 0x64, 0, 0, 0x71}, {"no card, read", false, 0x11, 0x40, 16, 0x71},
        {"no card, encode", false, 0x20, 0, 0, 0x71},   {"card, presence", true, 0x64, 0, 0, 0x90},
        {"past the end", true, 0x11, 0xF8, 16, 0x61},   {"no count", true, 0x11, 0x40, 0, 0x62},
    };
    // Presence is set anew for each case. For past the end, 0xF8 plus 16 reaches 0x108, beyond the
    // last address a one-byte P2 can name; no count has P3 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine.setCardPresent(c.present);
        const auto r = read(c.ins, c.p2, c.p3);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
    }
    engine.setCardPresent(true);
    // Block 0 holds the serial: the card refuses every write into it, even
    // one that rewrites the serial as it is.
    const QByteArray block0 = engine.card().bytes(0, 16);
    EXPECT_EQ(write(0x00, QByteArray(16, char(0xFF))), 0x65);
    EXPECT_EQ(write(0x00, block0), 0x65);
    EXPECT_EQ(write(0x08, hex("0102030405060708")), 0x65);
    EXPECT_EQ(engine.card().bytes(0, 16), block0);
    EXPECT_EQ(write(0x10, QByteArray(16, 2)), 0x90);
    // A locked block refuses its writes, a write reaching into it too.
    ASSERT_TRUE(engine.card().lockBlock(0x55));
    // With the lock, a write at 0x50 and one at 0x48, which runs to 0x57, are refused, while one
    // at 0x60 goes through.
    EXPECT_EQ(write(0x50, QByteArray(16, 3)), 0x65);
    EXPECT_EQ(write(0x48, QByteArray(16, 3)), 0x65);
    EXPECT_EQ(write(0x60, QByteArray(16, 3)), 0x90);
    EXPECT_EQ(write(0xF8, QByteArray(16, 1)), 0x61);

    // 0x20 and 0x21 go through read with P3 0 and no data, setting and then clearing the encoded
    // flag.
    EXPECT_EQ(read(0x20, 0, 0)->status, 0x90);
    EXPECT_TRUE(engine.card().encoded());
    EXPECT_EQ(read(0x21, 0, 0)->status, 0x90);
    EXPECT_FALSE(engine.card().encoded());
}

TEST(CardSlotEvents, LayoutsOfEveryFamily)
{
    CardSlot card;
    card.setBytes(0x30, hex("0007f8000000ca00012cd20042000000"));
    card.setBytes(0xC0, hex("0005fa"));
    struct Case {
        quint8 status;
        int size;
    } cases[] = {{0x90, 21}, {0x91, 21}, {0x93, 21}, {0x94, 23},
                 {0x95, 23}, {0x98, 23}, {0x97, 9},  {0x96, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(card.insertionData(c.status).size(), c.size);
    }
    const QByteArray shortOne = card.insertionData(0x90);
    // 0042 is the pair of bytes at 0x3B and 0x3C of the block set above.
    EXPECT_EQ(shortOne.mid(3, 2), hex("0042"));
    // The short layout is a five-byte head and then the sixteen bytes at 0x30: 5 plus 16 gives the
    // 21 checked for 0x90.
    EXPECT_EQ(shortOne.mid(5), card.bytes(0x30, 16));
    const QByteArray longOne = card.insertionData(0x94);
    // 012cd2 comes from 0x38 to 0x3A and 0005fa from 0xC0 to 0xC2.
    EXPECT_EQ(longOne.mid(14, 6), hex("012cd20005fa")); // points and locker with their checks
    EXPECT_EQ(card.insertionData(0x97, 101).back(), char(101));
}

TEST(CardSlotEvents, ControlChannelCommands)
{
    readersim::SimulatedReader reader(ReaderConfig{});
    readersim::ControlChannel channel;
    channel.addReader(&reader);
    // Only insert, barcode and remove send an event, hence three signals; cardmem and cardread act
    // on the card alone.
    QSignalSpy sent(&reader, &readersim::SimulatedReader::unsolicited);
    EXPECT_EQ(channel.execute(QStringLiteral("cardmem 1 30 0102")), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(channel.execute(QStringLiteral("cardread 1 30 2")),
              (QStringList{QStringLiteral(":01:02"), QStringLiteral("ok")}));
    EXPECT_EQ(channel.execute(QStringLiteral("insert 1 94")), QStringList{QStringLiteral("ok")});
    EXPECT_TRUE(reader.engine().cardPresent());
    EXPECT_EQ(channel.execute(QStringLiteral("barcode 1 313233")), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(channel.execute(QStringLiteral("remove 1")), QStringList{QStringLiteral("ok")});
    EXPECT_FALSE(reader.engine().cardPresent());
    ASSERT_EQ(sent.count(), 3);
    // The events' plain frames, as logged.
    QList<quint8> ins;
    // The outgoing log entries are the events; byte 2 of a logged plain frame is its instruction,
    // so the order follows insert, barcode and remove.
    for (const auto& entry : reader.engine().log())
        if (entry.kind == readersim::FrameLogEntry::Kind::Out)
            ins << quint8(entry.frame[2]);
    EXPECT_EQ(ins, (QList<quint8>{0x16, 0x1B, 0x17}));
    // Each line fails a parse or range check: two bytes from 0xFF run past the end, zz is not hex,
    // 0xF0 plus the count passes 0xFF, 1FF does not fit a byte and - is not hex.
    for (const char* bad :
         {"cardmem 1 FF 0102", "cardmem 1 30 zz", "cardread 1 F0 17", "insert 1 1FF", "barcode 1 -"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(channel.execute(QString::fromLatin1(bad)).last().startsWith(QStringLiteral("error")));
    }
    EXPECT_TRUE(channel.execute(QStringLiteral("help"))
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("insert <id>")));
}

} // namespace
