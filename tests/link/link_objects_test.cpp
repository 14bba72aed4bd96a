// The link objects on their own: state, writes, what they hand on.
#include "test_module.h"

#include "link/fake_link.h"
#include "link/hid_link.h"
#include "link/line_server.h"
#include "link/serial_link.h"
#include "link/server_connection_link.h"
#include "link/tcp_link.h"

#include "platform/fake_hid_backend.h"
#include "platform/pump_wait.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

// Drives the link through a fake backend: a refused open, reports cut to the backend's length,
// short writes, filling bytes stripped from input, and silence after close.
TEST(HidLinkObject, OpensTheDeviceWritesReportsAndDropsFilling)
{
    platform::FakeHidBackend backend;
    HidLink link(backend);
    QSignalSpy states(&link, &Link::stateChanged);
    QSignalSpy arrived(&link, &Link::bytesArrived);

    EXPECT_EQ(link.write(QByteArray(65, 0)), -1); // closed
    EXPECT_TRUE(link.packets(Bytes({0xFD, 0x01})).isEmpty());
    link.setPath("/dev/hidraw3");
    // An unopenable path makes the first open fail without any state change, so the later
    // successful open is the only entry in states.
    backend.unopenable << "/dev/hidraw3";
    EXPECT_FALSE(link.open());
    EXPECT_FALSE(link.isOpen());
    backend.unopenable.clear();
    ASSERT_TRUE(link.open());
    EXPECT_EQ(backend.openPath(), "/dev/hidraw3");
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states[0][0].value<Link::State>(), Link::State::Open);

    // With a report length of 4 and a leading 0x00 byte, each report carries 3 payload bytes: the
    // 5 bytes go as 3 then 2, and the last report is filled with one 0xFF.
    backend.reportLength = 4;
    const QList<QByteArray> reports = link.packets(Bytes({0xFD, 0x01, 0x15, 0x00, 0x00}));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0], Bytes({0x00, 0xFD, 0x01, 0x15}));
    EXPECT_EQ(reports[1], Bytes({0x00, 0x00, 0x00, 0xFF}));
    EXPECT_EQ(link.write(reports[0]), 4);
    backend.writeResult = 2;
    EXPECT_EQ(link.write(reports[1]), 2); // a short write is told as it is
    EXPECT_EQ(backend.written.size(), 2);

    // The trailing 0xFF bytes are filling: only FD 01 is handed on.
    backend.inject(Bytes({0xFD, 0x01, 0xFF, 0xFF}));
    ASSERT_TRUE(arrived.wait(1000));
    EXPECT_EQ(arrived[0][0].toByteArray(), Bytes({0xFD, 0x01}));

    link.close();
    EXPECT_FALSE(backend.isOpen());
    EXPECT_EQ(states.back()[0].value<Link::State>(), Link::State::Closed);
    // The 20 ms wait lets any queued delivery run before the count is checked.
    backend.inject(Bytes({0xFD}));
    (void)platform::PumpWait::wait(20);
    EXPECT_EQ(arrived.size(), 1); // nothing handed on once closed
}

TEST(ClosedLinks, RefuseWrites)
{
    SerialLink serial;
    EXPECT_EQ(serial.baudRate(), 57600);
    EXPECT_FALSE(serial.open()); // no path
    EXPECT_EQ(serial.write("x"), -1);

    TcpLink tcp;
    EXPECT_EQ(tcp.stateNumber(), 8);
    EXPECT_TRUE(tcp.isIdle());
    EXPECT_EQ(tcp.write("x"), -1);

    LineServer server;
    ServerConnectionLink connection(server);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(connection.write("x"), -1);
}

TEST(FakeLinkObject, KeepsWritesAndDeliversArrivals)
{
    FakeLink link;
    QSignalSpy arrived(&link, &Link::bytesArrived);
    // A write before open returns -1 and is not kept: written ends with only "abc" and "de".
    EXPECT_EQ(link.write("a"), -1);
    ASSERT_TRUE(link.open());
    EXPECT_EQ(link.write("abc"), 3);
    link.writeResult = 1;
    EXPECT_EQ(link.write("de"), 1);
    EXPECT_EQ(link.written, (QList<QByteArray>{"abc", "de"}));
    // A packet size of 2 splits five bytes as 2, 2 and 1, with no filling, unlike the HID reports.
    link.packetSize = 2;
    EXPECT_EQ(link.packets("abcde"), (QList<QByteArray>{"ab", "cd", "e"}));
    // The arrival is emitted at once, so the spy is read without waiting.
    link.arrive("xy");
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(arrived[0][0].toByteArray(), "xy");
}
