// USB HID reader link through the fake backend.
#include "test_time.h"

#include "test_module.h"

#include "platform/pump_wait.h"

#include <gtest/gtest.h>

namespace
{

using Opt = ConsolePort::Option;
using Info = platform::HidBackend::DeviceInfo;

// Builds one fake HID device entry, converting the path and product name from Latin-1; tests put
// lists of these in the fake backend's devices before switching USB on.
Info device(const char* path, quint16 vid, quint16 pid, const char* product)
{
    Info i;
    i.path = QString::fromLatin1(path);
    i.vendorId = vid;
    i.productId = pid;
    i.product = QString::fromLatin1(product);
    return i;
}

// Each test gets a fresh TestModule, whose fake HID backend (m.hid) supplies the devices the
// listing enumerates.
class UsbReaders : public ::testing::Test
{
protected:
    TestModule m;

    // Shortens the interval between a change notification and the re-enumeration pass, so that
    // waitPasses returns quickly after each change.
    void SetUp() override { m.dm->usbListing().setHidChangeInterval(20); }

    // Counts passes by the ">>>HidChange" lines in the console log; filter matches substrings, and
    // each pass logs one such line.
    int passes() const { return static_cast<int>(m.console.log.filter(">>>HidChange").size()); }
    // Waits until the re-enumeration count reaches n (and a little longer).
    void waitPasses(int n)
    {
        // Waits for the n-th pass, then pumps a little more so that the window steps that follow
        // the pass's log line have run before the test checks them.
        ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return passes() >= n; }),
                  platform::PumpWait::Result::Done);
        (void)platform::PumpWait::wait(60);
    }
};

TEST_F(UsbReaders, SwitchOnFindsTheFirstReaderInEnumerationOrder)
{
    // The mouse comes first and has no product name, so the test expects the first C016 device, at
    // index 1, to be the one picked.
    m.hid->devices = {device("/dev/hidraw0", 0x046D, 0xC52B, ""),
                      device("/dev/hidraw1", 0xC016, 0x0001, "Lecteur A "),
                      device("/dev/hidraw2", 0xC016, 0x0002, "Lecteur B")};
    m.dm->usbListing().SetUsbActive(true);
    // Switching on reports an empty status line first, then the initialisation text, before any
    // pass has run.
    EXPECT_EQ(m.console.status.mid(0, 2), (QStringList{"", "Initialisation de l'usb"}));
    // Right after switching on, the rescan interval is 100; ArrivalAndRemovalOfDevices expects
    // 1500 after a later change.
    EXPECT_EQ(m.dm->rescan().rescanIntervalMs(), 100);
    waitPasses(1);

    // Items are the device name followed by "Vid" and "Pid" in four upper-case hex digits. A
    // device without a product falls back to the lower-case VID/PID text, for example "Device
    // VID=046d PID=c52b Vid046D PidC52B".
    EXPECT_EQ(m.console.usbItems, (QStringList{"Device VID=046d PID=c52b Vid046D PidC52B",
                                               "Lecteur A VidC016 Pid0001", "Lecteur B VidC016 Pid0002"}));
    EXPECT_EQ(m.console.usbReaderIndex, 1);
    EXPECT_EQ(m.hid->openPath(), "/dev/hidraw1");
    EXPECT_TRUE(m.dm->usbListing().usbReaderPresent());
    EXPECT_TRUE(m.dm->usbListing().UsbReaderBound());
    // The product "Lecteur A " has a trailing space: the version text and the item are expected
    // without it.
    EXPECT_EQ(m.console.versionText, "Lecteur A");
    // Only one pass has run, so the "started" step appears exactly once.
    EXPECT_EQ(m.console.usbSteps.count("started"), 1);
    EXPECT_TRUE(m.console.status.contains(QString::fromUtf8("->Lecteur Orvan détecté : Lecteur A")));
    EXPECT_TRUE(m.console.log.contains("Device 1 : Lecteur A ViD:C016-PiD:0001"));
    EXPECT_TRUE(m.console.log.contains(QString::fromUtf8("-Lecteur Orvan détecté #1")));
    // Once the reader is bound, rescanning is expected to stay on and the busy flag to be clear
    // again, which shows the pass has ended.
    EXPECT_TRUE(m.dm->rescan().rescanActive());
    EXPECT_FALSE(m.dm->usbListing().hidChangeBusy());
}

TEST_F(UsbReaders, ReaderAsFirstItem)
{
    // Two C016 devices: only the first, at index 0, is expected to be opened.
    m.hid->devices = {device("/dev/hidraw3", 0xC016, 0x0010, "Zizo"),
                      device("/dev/hidraw4", 0xC016, 0x0011, "Other")};
    m.dm->usbListing().SetUsbActive(true);
    waitPasses(1);
    EXPECT_EQ(m.console.usbReaderIndex, 0);
    EXPECT_EQ(m.hid->openPath(), "/dev/hidraw3");
}

TEST_F(UsbReaders, DeviceNameWithoutProduct)
{
    // Without a product the name is built from the IDs in lower-case, zero-padded hex: 0x00AB
    // gives "00ab". With a product, the product alone is the name.
    EXPECT_EQ(UsbListing::HidDeviceName(device("p", 0xC016, 0x00AB, "")), "Device VID=c016 PID=00ab");
    EXPECT_EQ(UsbListing::HidDeviceName(device("p", 0xC016, 0x00AB, "Mini")), "Mini");
}

TEST_F(UsbReaders, ABurstOfNotificationsGivesOneReEnumeration)
{
    // A longer interval, so that both notifications below arrive within one wait and can merge
    // into a single pass.
    m.dm->usbListing().setHidChangeInterval(250);
    m.dm->usbListing().SetUsbActive(true);
    m.hid->change();
    m.hid->change();
    waitPasses(1);
    (void)platform::PumpWait::wait(300);
    // Even after more than the interval has passed since the burst, only one pass is counted.
    EXPECT_EQ(passes(), 1);
    // Three change lines are expected even though only two notifications are injected in this
    // test.
    EXPECT_EQ(m.console.log.filter("--JvHidDeviceChange").size(), 3);
}

TEST_F(UsbReaders, BusyPassIsRetriedLater)
{
    m.dm->usbListing().SetUsbActive(true);
    // While busy, the pass does not run, but its timer stays armed, so clearing the flag lets the
    // pass happen later without a new notification.
    m.dm->usbListing().setHidChangeBusy(true);
    (void)platform::PumpWait::wait(80);
    EXPECT_EQ(passes(), 0);
    EXPECT_TRUE(m.dm->usbListing().hidChangeTimer().isActive());
    m.dm->usbListing().setHidChangeBusy(false);
    waitPasses(1);
}

TEST_F(UsbReaders, InputReportsLoseTheirFilling)
{
    m.hid->devices = {device("/dev/hidraw1", 0xC016, 1, "R")};
    m.dm->usbListing().SetUsbActive(true);
    waitPasses(1);
    // LogDev2 turns on the per-report log line of the form " |:bytes|".
    m.console.options[Opt::LogDev2] = true;
    // The trailing 0xFF filling is stripped before logging, so this report logs as ":05:FD:01" and
    // the empty report as nothing between the bars.
    m.hid->inject(Bytes({0x05, 0xFD, 0x01, 0xFF, 0xFF, 0xFF}));
    m.hid->inject(QByteArray());
    (void)platform::PumpWait::wait(1000, [&] { return m.console.log.filter(" |").size() >= 2; });
    EXPECT_EQ(m.console.log.filter(" |"), (QStringList{" |:05:FD:01|", " ||"}));

    // A whole reply in two reports reaches the queue.
    const QByteArray wire = Reply(1, 0x15, Bytes({0x01, 0x02}), 0x90);
    // ResynchroAuto is off and the receive buffer is cleared, so the 05 FD 01 bytes left from the
    // first report do not prefix the reply.
    m.console.options[Opt::ResynchroAuto] = false;
    m.dm->ClearRxBuffer();
    // Reports puts a leading zero byte in front of each cut (see OutputReportsAreCutAndFilled).
    // mid(1) removes it, so each injected input report carries four wire bytes plus any 0xFF
    // filling in the last one.
    for (const QByteArray& r : ::HidLink::Reports(wire, 5))
        m.hid->inject(r.mid(1));
    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return !m.console.queue.isEmpty(); }),
              platform::PumpWait::Result::Done);
    // The queue holds the frame in its unescaped form, rebuilt from both reports.
    EXPECT_EQ(m.console.queue[0], UnescapeFrame(wire));
}

// Each pass logs one enumeration line per device and, with LogDev1, the
// devices free and held: the reader is held from one pass to the next.
TEST_F(UsbReaders, EnumerationAndHeldDeviceCounts)
{
    // LogDev1 adds the ">NumChecked..." counts of free and held devices to each pass.
    m.console.options[Opt::LogDev1] = true;
    m.hid->devices = {device("/dev/hidraw0", 0x046D, 0xC52B, "Souris"),
                      device("/dev/hidraw1", 0xC016, 1, "R")};
    m.dm->usbListing().SetUsbActive(true);
    waitPasses(1);
    ASSERT_TRUE(m.dm->usbListing().UsbReaderBound());
    // Calling the change handler directly starts the second pass without going through the fake
    // backend.
    m.dm->usbListing().JvHidDeviceChange();
    waitPasses(2);
    QStringList seen;
    // Keeps only the pass, enumerate and count lines. Each kept line is cut at its first ':' to
    // drop the varying tick, except the count lines, which keep their value, e.g.
    // ">NumCheckedInDevices:2".
    for (const QString& line : std::as_const(m.console.log))
        if (line.startsWith(">>>HidChange") || line.startsWith("--JvHidDeviceController1Enumerate  tick:") ||
            line.startsWith(">NumChecked"))
            seen << line.section(':', 0, 0) +
                        (line.startsWith(">Num") ? ":" + line.section(':', 1) : QString());
    // First pass: both devices are free (in 2, out 0). Second pass: the bound reader is still held
    // (in 1, out 1).
    EXPECT_EQ(seen, (QStringList{">>>HidChange  tick", "--JvHidDeviceController1Enumerate  tick",
                                 "--JvHidDeviceController1Enumerate  tick", ">NumCheckedInDevices:2",
                                 ">NumCheckedOutDevices:0", ">>>HidChange  tick",
                                 "--JvHidDeviceController1Enumerate  tick",
                                 "--JvHidDeviceController1Enumerate  tick", ">NumCheckedInDevices:1",
                                 ">NumCheckedOutDevices:1"}));
    EXPECT_TRUE(m.console.log.contains("--JvHidDeviceController1Enumerate  tick:1000"));
}

// The reader bound before left a partial frame: the new binding starts
// without it; another link's partial frame stays its own.
TEST_F(UsbReaders, BindingTheReaderStartsWithAnEmptyBuffer)
{
    m.console.options[Opt::ResynchroAuto] = false;
    const QByteArray partial = Bytes({0xFD, 0x01, 0x15, 0x20, 0x01, 0x02});
    // The same partial frame is fed into the USB link's buffer and into the TCP link's buffer
    // before any reader is bound.
    m.dm->ReceiveFrom(&m.dm->usbLink(), partial);
    m.dm->ReceiveFrom(&m.dm->tcpLink(), partial);
    m.hid->devices = {device("/dev/hidraw1", 0xC016, 1, "R")};
    m.dm->usbListing().SetUsbActive(true);
    waitPasses(1);
    ASSERT_TRUE(m.dm->usbListing().UsbReaderBound());
    // Binding empties only the USB link's buffer; the TCP link keeps its own partial frame.
    EXPECT_TRUE(m.dm->RxBuffer(&m.dm->usbLink()).isEmpty());
    EXPECT_EQ(m.dm->RxBuffer(&m.dm->tcpLink()), partial);
    const QByteArray wire = Reply(1, 0x15, {}, 0x90);
    // Injected whole, without cutting into reports, the reply is still expected to reach the queue
    // after the reset.
    m.hid->inject(wire);
    ASSERT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return !m.console.queue.isEmpty(); }),
              platform::PumpWait::Result::Done);
    EXPECT_EQ(m.console.queue[0], UnescapeFrame(wire));
}

TEST_F(UsbReaders, OutputReportsAreCutAndFilled)
{
    QByteArray frame;
    // A 70-byte frame of the values 0 to 69.
    for (int i = 0; i < 70; ++i)
        frame.append(char(i));
    const QList<QByteArray> r = ::HidLink::Reports(frame, 65);
    ASSERT_EQ(r.size(), 2);
    // With a report length of 65, each report is one zero byte plus 64 data bytes. The second
    // report holds the remaining 6 bytes plus 58 bytes of 0xFF, which brings it to 65.
    EXPECT_EQ(r[0], QByteArray(1, 0) + frame.left(64));
    EXPECT_EQ(r[1], QByteArray(1, 0) + frame.mid(64) + QByteArray(58, char(0xFF)));
    // A report length of 1 leaves no room for data after the zero byte, so no reports are made. A
    // length of 2 carries one data byte per report, so two bytes give two reports.
    EXPECT_TRUE(::HidLink::Reports(frame, 1).isEmpty());
    EXPECT_EQ(::HidLink::Reports(Bytes({0xFD, 0x01}), 2).size(), 2);
}

// What one pass tells the window, in order, by the devices found and "USBs":
// the window fills UsbListBox1, takes the version text, selects the reader,
// hands it to the update script or drops the USB reader entries.
TEST_F(UsbReaders, EachPassTellsItsStepsInOrder)
{
    const Info mouse = device("/dev/hidraw0", 0x046D, 0xC52B, "Mouse");
    const Info reader = device("/dev/hidraw1", 0xC016, 1, "R");
    // A product of spaces is trimmed to an empty name, which yields the "found " step and no list
    // item.
    const Info nameless = device("/dev/hidraw2", 0xC016, 2, "  ");
    const struct {
        const char* name;
        QList<Info> devices;
        bool usbs;
        bool unopenable;
        QStringList steps;
        bool bound;
        bool rescan;
    } cases[] = {
        {"reader",
         {mouse, reader},
         true,
         false,
         {"started", "found R", "listed 2 1", "returned", "ended"},
         true,
         true},
        {"no reader", {mouse}, true, false, {"started", "listed 1 -1", "missing", "ended"}, false, false},
        {"no device", {}, true, false, {"started", "listed 0 -1", "missing", "ended"}, false, false},
        {"reader, USBs off",
         {mouse, reader},
         false,
         false,
         {"started", "found R", "listed 2 1", "ended"},
         false,
         false},
        {"no reader, USBs off", {mouse}, false, false, {"started", "listed 1 -1", "ended"}, false, false},
        {"reader not opened",
         {reader},
         true,
         true,
         {"started", "found R", "listed 1 0", "ended"},
         false,
         true},
        // A reader without a name has no item: it is bound all the same.
        {"nameless reader",
         {nameless, reader},
         true,
         false,
         {"started", "found ", "listed 1 -1", "returned", "ended"},
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestModule t;
        t.dm->usbListing().setHidChangeInterval(1);
        t.console.options[Opt::Usbs] = c.usbs;
        t.hid->devices = c.devices;
        if (c.unopenable)
            t.hid->unopenable = {reader.path};
        t.dm->usbListing().SetUsbActive(true);
        ASSERT_EQ(
            platform::PumpWait::wait(TestMs(30000), [&] { return t.console.usbSteps.contains("ended"); }),
            platform::PumpWait::Result::Done);
        EXPECT_EQ(t.console.usbSteps, c.steps);
        EXPECT_EQ(t.dm->usbListing().UsbReaderBound(), c.bound);
        EXPECT_EQ(t.dm->rescan().rescanActive(), c.rescan);
        // The operator is told of the missing reader by the window.
        EXPECT_FALSE(t.console.status.contains(QString::fromUtf8("->pas de lecteur Orvan détecté")));
    }
}

TEST_F(UsbReaders, AReaderPluggedInAgainIsToldReturned)
{
    // With no devices, the first pass records four steps (started, listed 0 -1, missing, ended),
    // so mid(4) below keeps only the second pass.
    m.dm->usbListing().SetUsbActive(true);
    waitPasses(1);
    EXPECT_EQ(m.console.usbSteps.count("missing"), 1);
    m.hid->devices = {device("/dev/hidraw5", 0xC016, 1, "R")};
    m.hid->change();
    waitPasses(2);
    EXPECT_EQ(m.console.usbSteps.mid(4),
              (QStringList{"started", "found R", "listed 1 0", "returned", "ended"}));
    EXPECT_EQ(m.console.usbItems, QStringList{"R VidC016 Pid0001"});
}

TEST_F(UsbReaders, SwitchingOffOrUnplugReleasesTheReader)
{
    m.hid->devices = {device("/dev/hidraw1", 0xC016, 1, "R")};
    m.dm->usbListing().SetUsbActive(true);
    waitPasses(1);
    ASSERT_TRUE(m.dm->usbListing().UsbReaderBound());
    // A bound reader takes 65-byte output reports, and a full write returns its length.
    EXPECT_EQ(m.dm->usbLink().outputReportLength(), 65);
    EXPECT_EQ(m.dm->usbLink().write(QByteArray(65, 0)), 65);

    // A backend error is expected to log one unplug line, close the device and unbind the reader
    // without waiting for a pass.
    m.hid->fail("gone");
    (void)platform::PumpWait::wait(1000, [&] { return !m.dm->usbListing().UsbReaderBound(); });
    EXPECT_FALSE(m.dm->usbListing().UsbReaderBound());
    EXPECT_FALSE(m.hid->isOpen());
    EXPECT_EQ(m.console.log.filter("--JvHidDeviceUnplug").size(), 1);

    // A change notification re-lists the reader, which binds it again on pass 2.
    m.hid->change();
    waitPasses(2);
    ASSERT_TRUE(m.dm->usbListing().UsbReaderBound());
    m.dm->usbListing().SetUsbActive(false);
    EXPECT_EQ(m.console.status.back(), QString::fromUtf8("Désactivation de l'usb"));
    EXPECT_FALSE(m.dm->usbListing().UsbReaderBound());
    // Once switched off, a write returns -1 and reaches no device, so the backend still holds only
    // the first write.
    EXPECT_EQ(m.dm->usbLink().write(QByteArray(65, 0)), -1);
    EXPECT_EQ(m.hid->written.size(), 1);
    // Switched off, changes are no longer followed.
    m.hid->change();
    (void)platform::PumpWait::wait(80);
    // After switching off, a notification starts no pass: the count stays at 2.
    EXPECT_EQ(passes(), 2);
}

TEST_F(UsbReaders, AReaderThatCannotBeOpenedIsLogged)
{
    m.hid->devices = {device("/dev/hidraw1", 0xC016, 1, "R")};
    // The only reader is listed but cannot be opened, which is expected to leave it unbound and
    // log one usb error line.
    m.hid->unopenable = {"/dev/hidraw1"};
    m.dm->usbListing().SetUsbActive(true);
    waitPasses(1);
    EXPECT_FALSE(m.dm->usbListing().UsbReaderBound());
    EXPECT_EQ(m.console.log.filter(" # usb error #").size(), 1);
}

} // namespace

namespace
{

TEST_F(UsbReaders, ArrivalAndRemovalOfDevices)
{
    m.hid->devices = {device("/dev/hidraw1", 0xC016, 1, "R"), device("/dev/hidraw2", 0x046D, 2, "Mouse")};
    m.dm->usbListing().SetUsbActive(true);
    waitPasses(1);
    ASSERT_TRUE(m.dm->usbListing().UsbReaderBound());

    // Another device goes: the reader stays bound until the next pass.
    m.hid->devices = {device("/dev/hidraw1", 0xC016, 1, "R"), device("/dev/hidraw3", 0x1234, 3, "Pad")};
    // Swapping the mouse for a pad logs one arrival and one removal. The reader stays bound
    // because it is still in the list.
    m.hid->change();
    EXPECT_TRUE(m.dm->usbListing().UsbReaderBound());
    EXPECT_EQ(m.console.log.filter("--JvHidDeviceController1Arrival").size(), 1);
    EXPECT_EQ(m.console.log.filter("--JvHidDeviceController1Removal").size(), 1);
    // After this change the rescan interval is expected to be 1500, no longer the 100 seen just
    // after switching on.
    EXPECT_EQ(m.dm->rescan().rescanIntervalMs(), 1500);
    waitPasses(2);

    // The reader goes: released at once.
    m.hid->devices = {device("/dev/hidraw3", 0x1234, 3, "Pad")};
    // With the reader itself gone, it is unbound at once, before the next pass runs.
    m.hid->change();
    EXPECT_FALSE(m.dm->usbListing().UsbReaderBound());
    EXPECT_EQ(m.console.log.filter("--JvHidDeviceController1Removal").size(), 2);
    waitPasses(3);
    // After the next pass, the reader is no longer reported present either.
    EXPECT_FALSE(m.dm->usbListing().usbReaderPresent());
}

} // namespace

namespace
{

// A reader that answers and then leaves the bus (it restarts in its boot
// loader): its reply is taken, however its leaving comes, also when the
// listing binds it again while the reply waits out its pause. What a link
// the console closed itself still holds goes with it.
TEST_F(UsbReaders, AReplySentBeforeTheReaderLeftIsTaken)
{
    const Info reader = device("/dev/hidraw1", 0xC016, 1, "R");
    enum class Leaves {
        ErrorAtOnce,
        RemovedAtOnce,
        ErrorInThePause,
        RemovedInThePause,
        SwitchedOff,
        ListedAgain
    };
    const struct {
        const char* name;
        Leaves how;
        bool taken;
    } cases[] = {
        {"device error in the same pass", Leaves::ErrorAtOnce, true},
        {"device removed in the same pass", Leaves::RemovedAtOnce, true},
        {"device error in the reply's pause, bound again", Leaves::ErrorInThePause, true},
        {"device removed in the reply's pause, bound again", Leaves::RemovedInThePause, true},
        {"USBs switched off", Leaves::SwitchedOff, false},
        {"the console's own listing in the reply's pause", Leaves::ListedAgain, false},
    };
    const QByteArray wire = Reply(1, 0x35, {}, 0x90);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestModule t;
        t.console.options[Opt::ResynchroAuto] = false;
        t.dm->usbListing().setHidChangeInterval(1);
        t.hid->devices = {reader};
        t.dm->usbListing().SetUsbActive(true);
        ASSERT_EQ(platform::PumpWait::wait(2000, [&] { return t.dm->usbListing().UsbReaderBound(); }),
                  platform::PumpWait::Result::Done);
        // Nothing else runs unless a case says so.
        t.dm->usbListing().setHidChangeInterval(60000);
        // Number of opens so far. A listing that runs during the pause is expected to add exactly
        // one more.
        const int bound = static_cast<int>(t.hid->opened.size());

        // The listing that finds the reader again, run at once.
        const auto listAgain = [&] { t.dm->usbListing().TimerHidChangeTimer(); };
        bool paused = false;
        // The pause hook acts only on its first call, so a case's leaving happens exactly once
        // however many pauses follow.
        t.pause->onDelay = [&](int) {
            if (paused)
                return;
            paused = true;
            switch (c.how) {
            case Leaves::ErrorInThePause:
                t.hid->fail("gone");
                listAgain();
                break;
            case Leaves::RemovedInThePause:
                t.hid->devices.clear();
                // The reader is removed with a notification and then put back, so the direct pass
                // that follows finds it and binds it again.
                t.hid->change();
                t.hid->devices = {reader};
                listAgain();
                break;
            case Leaves::ListedAgain:
                listAgain();
                break;
            default:
                break;
            }
        };
        // The reply is injected first, so it is already on its way when the reader leaves.
        t.hid->inject(wire);
        switch (c.how) {
        case Leaves::ErrorAtOnce:
            t.hid->fail("gone");
            break;
        case Leaves::RemovedAtOnce:
            t.hid->devices.clear();
            t.hid->change();
            break;
        case Leaves::SwitchedOff:
            t.dm->usbListing().SetUsbActive(false);
            break;
        default:
            break;
        }
        (void)platform::PumpWait::wait(100, [&] { return !t.console.queue.isEmpty(); });
        if (c.taken) {
            // A reply that is taken is expected to be queued, handed to replies and logged as "<<
            // " plus its colon-hex bytes.
            EXPECT_EQ(t.console.queue, QList<QByteArray>{UnescapeFrame(wire)});
            EXPECT_EQ(t.replies.frames.size(), 1);
            EXPECT_TRUE(t.console.log.contains("<< " + BytesToColonHex(UnescapeFrame(wire))));
        } else {
            EXPECT_TRUE(t.console.queue.isEmpty());
            EXPECT_TRUE(t.replies.frames.isEmpty());
        }
        // Bound again when the listing ran in the pause.
        const bool again = c.how == Leaves::ErrorInThePause || c.how == Leaves::RemovedInThePause ||
                           c.how == Leaves::ListedAgain;
        EXPECT_EQ(t.dm->usbListing().UsbReaderBound(), again);
        EXPECT_EQ(static_cast<int>(t.hid->opened.size()), bound + (again ? 1 : 0));
        // Whatever the case, no bytes from the departed binding are expected to remain in the
        // receive buffer.
        EXPECT_TRUE(t.dm->RxBuffer().isEmpty());
    }
}

} // namespace
