// USB HID readers: watching, listing, binding.
#include "link/usb_listing.h"
#include "link/reader_rescan.h"
#include "link/tdm01.h"

#include "link/frame_codec.h"

namespace
{

// Four upper-case hex digits, zero-padded: 0x1a gives "001A".
QString hex4(quint16 v)
{
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

UsbListing::UsbListing(Tdm01& module, ConsolePort& console, platform::HidBackend& hid, ReaderRescan& rescan,
                       std::shared_ptr<const platform::Clock> clock, QObject* parent)
    : QObject(parent), module_(module), console_(console), hid_(hid), rescan_(rescan),
      clock_(std::move(clock))
{
    // Debounces bursts of changes: each JvHidDeviceChange or arrival restarts it, so a listing
    // runs only once the changes have stopped for one interval.
    TimerHidChange.setInterval(250);
    TimerHidChange.setSingleShot(true);
    TimerHidChange.setTimerType(Qt::PreciseTimer);
    connect(&TimerHidChange, &QTimer::timeout, this, &UsbListing::TimerHidChangeTimer);
}

bool UsbListing::UsbReaderBound() const
{
    return module_.usbLink().isOpen();
}

// Without a product string, VID and PID in lower case: 0x1a and 0xb give "Device VID=001a
// PID=000b".
QString UsbListing::HidDeviceName(const platform::HidBackend::DeviceInfo& device)
{
    if (!device.product.isEmpty())
        return device.product;
    return QString::asprintf("Device VID=%.4x PID=%.4x", device.vendorId, device.productId);
}

// "Reader" with 0x1a and 0xb gives "Reader Vid001A Pid000B".
QString UsbListing::UsbItemText(const QString& name, const platform::HidBackend::DeviceInfo& d)
{
    return name + QStringLiteral(" Vid") + hex4(d.vendorId) + QStringLiteral(" Pid") + hex4(d.productId);
}

void UsbListing::SetUsbActive(bool on)
{
    // Turning on connects the backend's signals only once (usbActive_ stops duplicates) and
    // schedules a listing; turning off disconnects every hid_ signal to this object, cancels a
    // pending listing and closes the link.
    if (on) {
        module_.replySink()->replyOkCleared();
        console_.showStatus(QString());
        console_.showStatus(QStringLiteral("Initialisation de l'usb"));
        rescan_.setRescanInterval(100);
        if (!usbActive_) {
            usbActive_ = true;
            connect(&hid_, &platform::HidBackend::devicesChanged, this, &UsbListing::hidDevicesChanged);
            connect(&hid_, &platform::HidBackend::deviceError, this, &UsbListing::JvHidDeviceUnplug);
        }
        ListingCheck = false;
        // Watching starts with a look at what is already plugged in.
        JvHidDeviceChange();
    } else {
        console_.showStatus(QStringLiteral("Désactivation de l'usb"));
        if (usbActive_) {
            usbActive_ = false;
            disconnect(&hid_, nullptr, this, nullptr);
        }
        TimerHidChange.stop();
        module_.usbLink().close();
    }
}

void UsbListing::hidDevicesChanged()
{
    // Restarts the debounce first, then compares the paths now present with those from the last
    // look: new paths count as arrivals, missing ones as removals.
    JvHidDeviceChange();
    QStringList now;
    for (const auto& d : hid_.enumerate())
        now << d.path;
    for (const QString& p : std::as_const(now))
        if (!hidPaths_.contains(p))
            JvHidDeviceController1Arrival(p);
    for (const QString& p : std::as_const(hidPaths_))
        if (!now.contains(p))
            JvHidDeviceController1Removal(p);
    hidPaths_ = now;
}

void UsbListing::JvHidDeviceController1Arrival(const QString&)
{
    console_.logDebug(QStringLiteral("--JvHidDeviceController1Arrival  tick:") + QString::number(tick()));
    TimerHidChange.stop();
    TimerHidChange.start();
    // After an arrival the rescan runs less often.
    rescan_.setRescanInterval(1500);
}

void UsbListing::JvHidDeviceController1Removal(const QString& path)
{
    console_.logDebug(QStringLiteral("--JvHidDeviceController1Removal  tick:") + QString::number(tick()));
    // Only the removal of the path the link holds open releases the reader.
    if (module_.usbLink().isOpen() && path == module_.usbLink().path())
        releaseGoneReader();
}

void UsbListing::JvHidDeviceController1Enumerate()
{
    console_.logDebug(QStringLiteral("--JvHidDeviceController1Enumerate  tick:") + QString::number(tick()));
}

void UsbListing::JvHidDeviceChange()
{
    console_.logDebug(QStringLiteral("--JvHidDeviceChange  tick:") + QString::number(tick()));
    TimerHidChange.stop();
    TimerHidChange.start();
}

void UsbListing::JvHidDeviceUnplug()
{
    console_.logDebug(QStringLiteral("--JvHidDeviceUnplug  tick:") + QString::number(tick()));
    releaseGoneReader();
}

void UsbListing::releaseGoneReader()
{
    // Its reply to the command that sent it away comes first.
    if (module_.usbLink().isOpen())
        module_.TakeLastWords(module_.usbLink());
    module_.usbLink().close();
}

void UsbListing::TimerHidChangeTimer()
{
    // While a pass is running or a command is in flight, the timer restarts, so the listing is
    // retried every interval until both are clear.
    TimerHidChange.stop();
    // A listing in a command's wait would bind the device before the reply
    // taken in that wait is acted on (the boot loader's reply would then
    // drop the reader just found): it comes once the command has ended.
    const ReplySink* sink = module_.replySink();
    if (HidChangeBusy || (sink && sink->commandInFlight())) {
        TimerHidChange.start();
        return;
    }
    console_.logDebug(QStringLiteral(">>>HidChange  tick:") + QString::number(tick()));
    // Rescanning stops for the whole pass; it resumes at the end only when a reader was bound
    // under the Usbs option.
    module_.replySink()->replyOkCleared();
    rescan_.stopRescan();
    HidChangeBusy = true;
    emit usbListingStarted();

    const QList<platform::HidBackend::DeviceInfo> devices = hid_.enumerate();
    hidPaths_.clear();
    for (const auto& d : devices) {
        hidPaths_ << d.path;
        JvHidDeviceController1Enumerate();
    }
    // The module holds one device at most: the reader, until this pass.
    const int held = module_.usbLink().isOpen() && hidPaths_.contains(module_.usbLink().path()) ? 1 : 0;
    if (console_.option(ConsolePort::Option::LogDev1)) {
        console_.logDebug(QStringLiteral(">NumCheckedInDevices:") + QString::number(devices.size() - held));
        console_.logDebug(QStringLiteral(">NumCheckedOutDevices:") + QString::number(held));
    }
    // A fresh pass: the reader is bound again from what is found now.
    module_.usbLink().close();
    UsbReaderPresent = false;

    // found is an index into items, not devices; it stays -1 when no reader is found or when the
    // reader has no name.
    int found = -1;
    QStringList items;
    const platform::HidBackend::DeviceInfo* reader = nullptr;
    for (const auto& d : devices) {
        const QString name = HidDeviceName(d).trimmed();
        int index = -1;
        if (!name.isEmpty()) {
            index = static_cast<int>(items.size());
            items << UsbItemText(name, d);
        }
        console_.logDebug(QStringLiteral("Device ") + QString::number(items.size() - 1) +
                          QStringLiteral(" : ") + name + QStringLiteral(" ViD:") + hex4(d.vendorId) +
                          QStringLiteral("-PiD:") + hex4(d.productId));
        // Only the first device with the reader's vendor ID is taken; reader points into devices,
        // which lives to the end of the pass.
        if (!reader && d.vendorId == kReaderVendorId) {
            reader = &d;
            found = index;
            UsbReaderPresent = true;
            module_.CloseComPort();
            emit usbReaderFound(name);
            if (console_.option(ConsolePort::Option::Usbs))
                console_.showStatus(QStringLiteral("->Lecteur Orvan détecté : ") + name);
        }
    }

    emit usbDevicesListed(items, found);

    // Without the Usbs option the reader is reported but the link stays closed.
    if (console_.option(ConsolePort::Option::Usbs)) {
        if (reader) {
            module_.usbLink().setPath(reader->path);
            if (module_.usbLink().open()) {
                // Opened, the link's receive buffer is emptied before the reader is announced as
                // back.
                module_.ClearRxBuffer(&module_.usbLink());
                console_.logDebug(QStringLiteral("-Lecteur Orvan détecté #") + QString::number(found));
                emit usbReaderReturned();
            } else {
                console_.logDebug(QStringLiteral(" # usb error #") + QStringLiteral("ouverture impossible ") +
                                  reader->path);
            }
        } else {
            emit usbReaderMissing();
        }
    }

    // Cleared before the rescan and the end signal, so a listing requested from then on is not
    // deferred.
    HidChangeBusy = false;
    console_.logDebug(QStringLiteral("<<<HidChange  tick:") + QString::number(tick()));
    if (console_.option(ConsolePort::Option::Usbs) && reader)
        rescan_.startRescan();
    emit usbListingEnded();
}
