// Serial link over a pseudo-terminal pair standing for the reader's port.
#include "raw_pty.h"
#include "test_time.h"

#include "test_module.h"

#include "platform/pump_wait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{

using Opt = ConsolePort::Option;

// Each test gets a fresh module and a fresh pseudo-terminal pair. The module opens the slave side
// through the catalogue, while the test plays the reader on the master descriptor.
class SerialLink : public ::testing::Test
{
protected:
    TestModule m;
    int master = -1;
    int slave = -1;
    QString slavePath;

    // A fatal failure here stops the test before any port is opened.
    void SetUp() override { ASSERT_TRUE(OpenRawPty(master, slave, slavePath)); }
    void TearDown() override
    {
        // The module's port is closed while both pty ends still exist. Tests that already closed
        // it explicitly reach this call with the port closed, so it is made on a closed port too.
        m.dm->CloseComPort();
        ::close(slave);
        ::close(master);
    }
    void reader(const QByteArray& bytes)
    {
        // All bytes go out in one write call, and a short write fails the test.
        ASSERT_EQ(::write(master, bytes.constData(), bytes.size()), bytes.size());
    }
    // Collects up to n bytes from the module's side, giving up after 2 s without data or on a read
    // error. A missing frame then ends in a failed comparison instead of a hang. The result can be
    // shorter than n, or longer if the last read brought more.
    QByteArray readerReads(qsizetype n)
    {
        QByteArray got;
        while (got.size() < n) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                break;
            char buf[256];
            const ssize_t r = ::read(master, buf, sizeof buf);
            if (r <= 0)
                break;
            got.append(buf, r);
        }
        return got;
    }
};

TEST_F(SerialLink, OpenExchangeAndClose)
{
    // The first extra path added to the catalogue gets port number 301, and that number also names
    // the port in the log line and the LED hint.
    const int number = m.catalogue->addExtraPath(slavePath);
    EXPECT_EQ(number, 301);
    ASSERT_TRUE(m.dm->OpenComPort(number));
    // Opening sets the line to 57600 baud.
    EXPECT_EQ(m.dm->serialLink().baudRate(), 57600);
    EXPECT_EQ(m.console.log, QStringList{"ComPort301 ouvert"});
    EXPECT_TRUE(m.console.leds[Tdm01::Indicator::SerialLink].on);
    EXPECT_EQ(m.console.leds[Tdm01::Indicator::SerialLink].hint, "ComPort301 ouvert");

    // Command out.
    const QByteArray command = BuildFrame(Bytes({0x01, 0x15, 0x00, 0x00, 0x00}));
    // On the open link a write reports every byte written, and the reader side receives the frame
    // unchanged.
    EXPECT_EQ(m.dm->serialLink().write(command), command.size());
    EXPECT_EQ(readerReads(command.size()), command);

    // Reply in, in two pieces.
    m.console.options[Opt::ResynchroAuto] = false;
    const QByteArray reply = Reply(1, 0x15, Bytes({0xFA, 0x10}), 0x90);
    // The 30 ms pause between the first 4 bytes and the rest makes the module see two separate
    // arrivals, which it must join into one frame before queuing it.
    reader(reply.left(4));
    (void)platform::PumpWait::wait(30);
    reader(reply.mid(4));
    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return !m.console.queue.isEmpty(); }),
              platform::PumpWait::Result::Done);
    // The queue holds the frame unescaped, not as it travelled over the wire.
    EXPECT_EQ(m.console.queue[0], UnescapeFrame(reply));

    m.dm->CloseComPort();
    EXPECT_FALSE(m.dm->ComPortOpen());
    EXPECT_EQ(m.console.log.back(), QString::fromUtf8("ComPort301 fermé"));
    EXPECT_FALSE(m.console.leds[Tdm01::Indicator::SerialLink].on);
    // Once the port is closed, a write reports -1.
    EXPECT_EQ(m.dm->serialLink().write(command), -1);
}

TEST_F(SerialLink, BytesWaitingAreOneChunk)
{
    ASSERT_TRUE(m.dm->OpenComPort(m.catalogue->addExtraPath(slavePath, 7)));
    // With LogDev2 on, each chunk read is logged as colon hex between " |" and "|". Seven bytes
    // written at once must therefore come out as a single line.
    m.console.options[Opt::LogDev2] = true;
    reader(Bytes({1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return !m.console.log.filter(" |").isEmpty(); }),
              platform::PumpWait::Result::Done);
    EXPECT_EQ(m.console.log.filter(" |").first(), " |:01:02:03:04:05:06:07|");
}

// Bytes left over from the port's connection before do not spoil the first
// reply; another link's partial frame stays its own.
TEST_F(SerialLink, OpeningStartsWithAnEmptyBuffer)
{
    m.console.options[Opt::ResynchroAuto] = false;
    const QByteArray partial = Bytes({0xFD, 0x01, 0x15, 0x20, 0x01, 0x02});
    // The same partial frame goes into both the serial and the TCP receive buffers before the port
    // is opened.
    m.dm->ReceiveFrom(&m.dm->serialLink(), partial);
    m.dm->ReceiveFrom(&m.dm->tcpLink(), partial);
    // Opening clears the serial link's buffer only; the TCP link keeps its partial frame.
    ASSERT_TRUE(m.dm->OpenComPort(m.catalogue->addExtraPath(slavePath)));
    EXPECT_TRUE(m.dm->RxBuffer(&m.dm->serialLink()).isEmpty());
    EXPECT_EQ(m.dm->RxBuffer(&m.dm->tcpLink()), partial);
    const QByteArray reply = Reply(1, 0x15, {}, 0x90);
    // The reply is queued exactly as sent, with none of the earlier partial bytes in front of it.
    reader(reply);
    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return !m.console.queue.isEmpty(); }),
              platform::PumpWait::Result::Done);
    EXPECT_EQ(m.console.queue[0], UnescapeFrame(reply));
}

TEST_F(SerialLink, UnknownNumberDoesNotOpen)
{
    // Number 42 was never added to the catalogue, so opening fails and nothing is logged.
    EXPECT_FALSE(m.dm->OpenComPort(42));
    EXPECT_FALSE(m.dm->ComPortOpen());
    EXPECT_TRUE(m.console.log.isEmpty());
}

// A USB reader found by the re-enumeration closes the serial port.
TEST_F(SerialLink, UsbReaderClosesTheSerialPort)
{
    ASSERT_TRUE(m.dm->OpenComPort(m.catalogue->addExtraPath(slavePath)));
    // A HID device with this vendor ID is listed. The 1 ms change interval makes the USB listing
    // look at it almost at once.
    platform::HidBackend::DeviceInfo d;
    d.path = "/dev/hidraw1";
    d.vendorId = 0xC016;
    d.product = "R";
    m.hid->devices = {d};
    m.dm->usbListing().setHidChangeInterval(1);
    m.dm->usbListing().SetUsbActive(true);
    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return !m.dm->ComPortOpen(); }),
              platform::PumpWait::Result::Done);
    // The port's closing is logged exactly once.
    EXPECT_EQ(m.console.log.filter(QString::fromUtf8("fermé")).size(), 1);
}

} // namespace
