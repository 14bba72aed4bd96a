/*
 * Talks to HID devices through hidapi. It lists devices, opens one path at a time with a reader
 * thread that passes each input report to the base class's queue, writes output reports, and
 * signals device arrivals and removals while someone is connected. hidMutex_ serialises the hidapi
 * calls other than the blocking read and guards device_. The reader is stopped through state_ and
 * joined before the handle is closed. Watching starts on the first devicesChanged connection,
 * using a udev monitor when one can be created and a polling timer otherwise, and stops when the
 * last connection goes.
 */
#include "platform/hidapi_backend.h"

#include "platform/device_monitor.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QMetaObject>

#include <hidapi.h>

namespace platform
{

Q_LOGGING_CATEGORY(lcHidIn, "orvan.platform.hid.in")
Q_LOGGING_CATEGORY(lcHidOut, "orvan.platform.hid.out")

namespace
{

QString fromWide(const wchar_t* w)
{
    return w ? QString::fromWCharArray(w) : QString();
}

} // namespace

HidapiBackend::HidapiBackend(QObject* parent, int pollIntervalMs) : HidBackend(parent)
{
    {
        std::lock_guard lock(hidMutex_);
        // Each backend calls hid_init once here and hid_exit once in its destructor.
        hid_init();
    }
    // The timer is only wired up here; connectNotify starts it.
    connect(&poll_, &QTimer::timeout, this, &HidapiBackend::pollDevices);
    pollIntervalMs_ = pollIntervalMs;
}

HidapiBackend::~HidapiBackend()
{
    // close stops and joins the reader thread before hidapi is shut down.
    close();
    std::lock_guard lock(hidMutex_);
    hid_exit();
}

QList<HidBackend::DeviceInfo> HidapiBackend::enumerate()
{
    QList<DeviceInfo> out;
    std::lock_guard lock(hidMutex_);
    // Zero vendor and product ids list every device. Strings that hidapi leaves null become empty.
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d; d = d->next) {
        DeviceInfo i;
        i.path = QString::fromLocal8Bit(d->path);
        i.vendorId = d->vendor_id;
        i.productId = d->product_id;
        i.manufacturer = fromWide(d->manufacturer_string);
        i.product = fromWide(d->product_string);
        i.serialNumber = fromWide(d->serial_number);
        out.append(i);
    }
    hid_free_enumeration(list);
    return out;
}

bool HidapiBackend::open(const QString& path)
{
    // Any open device is closed and its reader joined first, so a backend holds at most one handle
    // and one reader thread.
    close();
    {
        std::lock_guard lock(hidMutex_);
        device_ = hid_open_path(path.toLocal8Bit().constData());
        if (!device_)
            return false;
    }
    // state_ is set to Running before the thread starts; otherwise the loop could see the Idle
    // left by close and end at once.
    state_ = ReaderState::Running;
    reader_ = std::thread([this] { readLoop(); });
    return true;
}

void HidapiBackend::close()
{
    if (reader_.joinable()) {
        // The order is stop, join, drop queued reports, close handle. After close, no report from
        // this device is handed on.
        state_ = ReaderState::StopRequested;
        reader_.join();
    }
    dropQueued();
    std::lock_guard lock(hidMutex_);
    if (device_)
        hid_close(device_);
    device_ = nullptr;
    state_ = ReaderState::Idle;
}

bool HidapiBackend::isOpen() const
{
    std::lock_guard lock(hidMutex_);
    return device_ != nullptr;
}

int HidapiBackend::writeReport(const QByteArray& report)
{
    std::lock_guard lock(hidMutex_);
    // Returns -1 without a device, and otherwise whatever hid_write returns.
    if (!device_)
        return -1;
    qCDebug(lcHidOut) << report.toHex(' ');
    return hid_write(device_, reinterpret_cast<const unsigned char*>(report.constData()),
                     static_cast<size_t>(report.size()));
}

void HidapiBackend::readLoop()
{
    unsigned char buf[kInputReportSize + 1];
    while (state_ == ReaderState::Running) {
        // Read without the lock: a write or an enumeration must not wait for
        // the read's time-out. device_ stays valid: close() stops and joins
        // this thread before it closes the device, and hidraw reads and
        // writes the same handle from two threads.
        const int n = hid_read_timeout(device_, buf, sizeof buf, kReadTimeoutMs);
        // A failed read ends the thread for good. deviceError is queued to the object's thread
        // rather than emitted from the reader.
        if (n < 0) {
            state_ = ReaderState::Stopped;
            QMetaObject::invokeMethod(
                this, [this] { emit deviceError(QStringLiteral("lecture usb")); }, Qt::QueuedConnection);
            return;
        }
        // n of zero is a time-out with no report; the loop then checks state_ again, which bounds
        // how long close waits.
        if (n > 0) {
            const QByteArray report(reinterpret_cast<const char*>(buf), n);
            qCDebug(lcHidIn) << report.toHex(' ');
            queueReport(report);
        }
    }
    state_ = ReaderState::Stopped;
}

void HidapiBackend::connectNotify(const QMetaMethod& signal)
{
    // Only the first devicesChanged connection starts watching, and only with a positive poll
    // interval; later connections find the timer or monitor already running.
    if (signal != QMetaMethod::fromSignal(&HidBackend::devicesChanged) || pollIntervalMs_ <= 0 ||
        poll_.isActive() || monitor_)
        return;
    // The current stamp and paths are recorded now, so the first event reports only changes made
    // after connecting.
    stamp_ = DeviceNodesStamp();
    knownPaths_.clear();
    for (const DeviceInfo& d : enumerate())
        knownPaths_ << d.path;
    monitor_ = UdevMonitor::create({QStringLiteral("hidraw")});
    if (monitor_)
        connect(monitor_.get(), &DeviceMonitor::deviceEvent, this, &HidapiBackend::compareDevices);
    else
        poll_.start(pollIntervalMs_);
}

void HidapiBackend::disconnectNotify(const QMetaMethod& signal)
{
    // An empty signal means "all connections of this receiver".
    if ((!signal.isValid() || signal == QMetaMethod::fromSignal(&HidBackend::devicesChanged)) &&
        !isSignalConnected(QMetaMethod::fromSignal(&HidBackend::devicesChanged))) {
        // Watching stops once devicesChanged has no connection left.
        poll_.stop();
        monitor_.reset();
    }
}

void HidapiBackend::pollDevices()
{
    // hidraw nodes live in /dev: nothing came or went while it is unchanged.
    const qint64 stamp = DeviceNodesStamp();
    // A negative stamp counts as unknown and always leads to a fresh enumeration.
    if (stamp >= 0 && stamp == stamp_)
        return;
    stamp_ = stamp;
    compareDevices();
}

void HidapiBackend::compareDevices()
{
    QStringList now;
    for (const DeviceInfo& d : enumerate())
        now << d.path;
    // The comparison is ordered, so the same devices listed in another order also emit
    // devicesChanged.
    if (now != knownPaths_) {
        knownPaths_ = now;
        emit devicesChanged();
    }
}

} // namespace platform
