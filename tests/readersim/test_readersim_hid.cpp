// The fake HID device: reports as the USB link writes and reads them.
#include "console_side.h"
#include "test_time.h"

#include "readersim/simulated_hid_backend.h"
#include "readersim/simulated_reader.h"

#include "link/frame_codec.h"
#include "platform/pump_wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace readersim;
using readersim::testing::ConsoleSide;

namespace
{

// Cuts a wire frame into output reports the way the console's sender does.
QList<QByteArray> outputReports(const QByteArray& wire, int reportSize = FakeHidBackend::kReportSize)
{
    QList<QByteArray> out;
    // Each report gives its first byte to a zero, so with 64-byte reports 63 frame bytes fit in
    // each: a 100-byte frame makes two reports, the second with 37 bytes and then 26 bytes of
    // 0xFF.
    const int room = reportSize - 1;
    for (qsizetype i = 0; i < wire.size(); i += room) {
        QByteArray report(1, '\0');
        report.append(wire.mid(i, room));
        report.resize(reportSize, static_cast<char>(0xFF));
        out.append(report);
    }
    return out;
}

class HidTest : public ::testing::Test
{
protected:
    HidTest()
    {
        ReaderConfig config;
        config.usb = true;
        config.versionText = "mini N 5.40";
        config.rebootMs = 200;
        // The reader's parent is owner, declared first among the members, so the language destroys
        // it after hid and side.
        reader = new SimulatedReader(config, &owner);
        hid.addDevice(reader, 0x0042);
        QObject::connect(&hid, &platform::HidBackend::reportReceived, [this](const QByteArray& report) {
            reports.append(report);
            QByteArray chunk = report;
            // Input reports are padded with 0xFF, and stripping every 0xFF byte leaves the frame
            // for ConsoleSide; once a reply is parsed, later reports are still kept in reports but
            // not parsed.
            chunk.removeIf([](char c) { return static_cast<quint8>(c) == 0xFF; });
            if (!reply)
                reply = side.receive(chunk);
        });
    }

    std::optional<ConsoleSide::Reply> exchange(const QByteArray& wire)
    {
        // Dropping the old reply makes the wait below end only on an answer to this frame; on
        // timeout the empty optional comes back.
        reply.reset();
        for (const QByteArray& report : outputReports(wire))
            EXPECT_EQ(hid.writeReport(report), FakeHidBackend::kReportSize);
        platform::PumpWait::wait(2000, [this] { return reply.has_value(); });
        return reply;
    }

    QObject owner;
    SimulatedReader* reader;
    FakeHidBackend hid;
    ConsoleSide side;
    QList<QByteArray> reports;
    std::optional<ConsoleSide::Reply> reply;
};

TEST_F(HidTest, DeviceShowsTheReaderAndCarriesFrames)
{
    const auto devices = hid.enumerate();
    ASSERT_EQ(devices.size(), 1);
    // The product id is the one passed to addDevice and the product string is the config's
    // versionText.
    EXPECT_EQ(devices[0].vendorId, 0xC016);
    EXPECT_EQ(devices[0].productId, 0x0042);
    EXPECT_EQ(devices[0].product, QStringLiteral("mini N 5.40"));
    ASSERT_TRUE(hid.open(devices[0].path));

    // Sent to reader 0, yet answered with reader number 1.
    auto r = exchange(side.command(0, 0x54, 0, 0));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->reader, 1);
    EXPECT_EQ(r->status, 0x90);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports[0].size(), 64);
    // The short reply fills six bytes of the first 64-byte report and the other 58 are 0xFF.
    EXPECT_EQ(reports[0].mid(6), QByteArray(58, static_cast<char>(0xFF)));

    // A long secured frame spans several reports both ways.
    r = exchange(side.command(1, 0xE0, 0, 0));
    ASSERT_TRUE(r && r->unscrambled);
    // Sixty repeats of 01 02 make 120 bytes, so the secured frame cannot fit in one report.
    const QByteArray centres = QByteArray::fromHex(QByteArray("0102").repeated(60));
    const QByteArray wire = side.command(1, 0xA9, 0x04, 0, centres);
    ASSERT_GT(wire.size(), 64);
    r = exchange(wire);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    EXPECT_EQ(reader->engine().page(4), centres);
    // Cleared so the count below covers only the read-back of page 4.
    reports.clear();
    r = exchange(side.command(1, 0x15, 4, 0));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->unscrambled);
    EXPECT_EQ(r->data, centres);
    EXPECT_GE(reports.size(), 2);
}

TEST_F(HidTest, RebootTakesTheDeviceOffTheBusForItsTime)
{
    ASSERT_TRUE(hid.open(hid.enumerate().value(0).path));
    QSignalSpy changes(&hid, &platform::HidBackend::devicesChanged);
    QSignalSpy errors(&hid, &platform::HidBackend::deviceError);
    // From before the reboot is asked: its time off the bus lies within.
    QElapsedTimer since;
    since.start();
    auto r = exchange(side.command(1, 0x01, 0, 0));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    // Leaving the bus shows as one deviceError, after which the device is closed, missing from
    // enumerate and refuses a write with -1.
    ASSERT_TRUE(platform::PumpWait::wait(TestMs(2000), [&] { return errors.size() == 1; }) ==
                platform::PumpWait::Result::Done);
    EXPECT_FALSE(hid.isOpen());
    EXPECT_TRUE(hid.enumerate().isEmpty());
    EXPECT_EQ(hid.writeReport(outputReports(side.command(0, 0x54, 0, 0))[0]), -1);
    const auto before = changes.size();
    // Coming back raises devicesChanged once more; at least 150 ms must have passed, under the
    // configured 200 ms.
    ASSERT_TRUE(platform::PumpWait::wait(TestMs(2000), [&] { return changes.size() > before; }) ==
                platform::PumpWait::Result::Done);
    EXPECT_GE(since.elapsed(), 150);
    EXPECT_EQ(hid.enumerate().size(), 1);
    EXPECT_TRUE(hid.open(hid.enumerate().value(0).path));
}

TEST_F(HidTest, BootLoaderAnswersAs129)
{
    ASSERT_TRUE(hid.open(hid.enumerate().value(0).path));
    QSignalSpy errors(&hid, &platform::HidBackend::deviceError);
    auto r = exchange(side.command(1, 0x35, 0, 0));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    // The device comes back as the boot loader; the console opens it again.
    ASSERT_TRUE(platform::PumpWait::wait(TestMs(2000), [&] { return errors.size() == 1; }) ==
                platform::PumpWait::Result::Done);
    EXPECT_FALSE(hid.isOpen());
    // After 0x35 the device enumerates under the name boot 1.02 and its replies carry reader
    // number 129.
    EXPECT_EQ(hid.enumerate().value(0).product, QStringLiteral("boot 1.02"));
    ASSERT_TRUE(hid.open(hid.enumerate().value(0).path));
    r = exchange(side.command(0, 0x54, 0, 0));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->reader, 129);
}

// What the reader sends before it leaves the bus goes out before the device
// error its leaving gives: the reply to the boot loader command, and an event
// it sends as it switches.
TEST_F(HidTest, WhatTheReaderSentBeforeItLeftComesBeforeTheError)
{
    ASSERT_TRUE(hid.open(hid.enumerate().value(0).path));
    QStringList seen;
    // These connections use owner as context; the fixture's own reportReceived handler was
    // connected first and so runs first, letting exchange still see the reply.
    QObject::connect(&hid, &platform::HidBackend::reportReceived, &owner, [&](const QByteArray& report) {
        // Byte 2 of an input report holds the instruction, which is why the reply to 0x35 reads as
        // report 35.
        seen << QStringLiteral("report %1").arg(static_cast<quint8>(report.at(2)), 2, 16, QLatin1Char('0'));
    });
    QObject::connect(&hid, &platform::HidBackend::deviceError, &owner,
                     [&] { seen << QStringLiteral("error"); });
    // On the state change that 0x35 brings, the reader sends event 0x60; the expected order puts
    // it after the reply and before the device error.
    QObject::connect(reader, &SimulatedReader::stateChanged, &owner, [this] { reader->sendEvent(0x60, {}); });
    const auto r = exchange(side.command(1, 0x35, 0, 0));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0x90);
    ASSERT_EQ(platform::PumpWait::wait(TestMs(2000), [&] { return seen.contains(QStringLiteral("error")); }),
              platform::PumpWait::Result::Done);
    EXPECT_EQ(seen.join(QLatin1Char(',')).toStdString(), "report 35,report 60,error");
    // Nothing more goes to the device that left.
    EXPECT_FALSE(hid.isOpen());
    EXPECT_EQ(hid.writeReport(outputReports(side.command(0, 0x54, 0, 0))[0]), -1);
}

} // namespace
