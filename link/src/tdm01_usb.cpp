// Communication module: the USB HID readers (watching, enumeration, binding).
#include "link/tdm01.h"

#include "link/frame_codec.h"

namespace
{

QString hex4(quint16 v)
{
    // Four upper-case hex digits, zero-padded: 0x4d2 gives "04D2".
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString Tdm01::HidDeviceName(const platform::HidBackend::DeviceInfo& device)
{
    // A device without a product name is named by its ids in lower-case hex. Example: vendor
    // 0x12ab, product 0x5 gives "Device VID=12ab PID=0005".
    if (!device.product.isEmpty())
        return device.product;
    return QString::asprintf("Device VID=%.4x PID=%.4x", device.vendorId, device.productId);
}

QString Tdm01::UsbItemText(const QString& name, const platform::HidBackend::DeviceInfo& d)
{
    return name + QStringLiteral(" Vid") + hex4(d.vendorId) + QStringLiteral(" Pid") + hex4(d.productId);
}

void Tdm01::SetUsbActive(bool on)
{
    // Switching on clears the reply flag and sets a 100 ms scan interval. The backend's signals
    // are connected only once, guarded by usbActive_, so repeated calls add no duplicate handlers.
    if (on) {
        sink_->replyOkCleared();
        console_.showStatus(QString());
        console_.showStatus(QStringLiteral("Initialisation de l'usb"));
        TimerScan.setInterval(100);
        if (!usbActive_) {
            usbActive_ = true;
            connect(hid_.get(), &platform::HidBackend::devicesChanged, this, &Tdm01::hidDevicesChanged);
            connect(hid_.get(), &platform::HidBackend::deviceError, this, &Tdm01::JvHidDeviceUnplug);
        }
        ListingCheck = false;
        // Watching starts with a look at what is already plugged in.
        JvHidDeviceChange();
    } else {
        console_.showStatus(QStringLiteral("Désactivation de l'usb"));
        // Switching off cuts every backend signal to this module, stops a pending listing and
        // releases the reader.
        if (usbActive_) {
            usbActive_ = false;
            disconnect(hid_.get(), nullptr, this, nullptr);
        }
        TimerHidChange.stop();
        releaseReader();
    }
}

// The change timer is restarted first. The current paths are then compared with those of the last
// pass: new paths count as arrivals, vanished ones as removals, and the list is kept for the next
// call.
void Tdm01::hidDevicesChanged()
{
    JvHidDeviceChange();
    QStringList now;
    for (const auto& d : hid_->enumerate())
        now << d.path;
    for (const QString& p : std::as_const(now))
        if (!hidPaths_.contains(p))
            JvHidDeviceController1Arrival(p);
    for (const QString& p : std::as_const(hidPaths_))
        if (!now.contains(p))
            JvHidDeviceController1Removal(p);
    hidPaths_ = now;
}

// Each arrival restarts the change timer, putting off the listing, and lengthens the scan interval
// to 1500 ms.
void Tdm01::JvHidDeviceController1Arrival(const QString&)
{
    console_.logDebug(QStringLiteral("--JvHidDeviceController1Arrival  tick:") + QString::number(tick()));
    TimerHidChange.stop();
    TimerHidChange.start();
    TimerScan.setInterval(1500);
}

void Tdm01::JvHidDeviceController1Removal(const QString& path)
{
    console_.logDebug(QStringLiteral("--JvHidDeviceController1Removal  tick:") + QString::number(tick()));
    // Only the removal of the device the reader link holds releases it.
    if (usbLink_.isOpen() && path == usbLink_.path())
        releaseReader();
}

void Tdm01::JvHidDeviceController1Enumerate()
{
    console_.logDebug(QStringLiteral("--JvHidDeviceController1Enumerate  tick:") + QString::number(tick()));
}

void Tdm01::JvHidDeviceChange()
{
    console_.logDebug(QStringLiteral("--JvHidDeviceChange  tick:") + QString::number(tick()));
    TimerHidChange.stop();
    TimerHidChange.start();
}

void Tdm01::JvHidDeviceUnplug()
{
    console_.logDebug(QStringLiteral("--JvHidDeviceUnplug  tick:") + QString::number(tick()));
    releaseReader();
}

void Tdm01::TimerHidChangeTimer()
{
    TimerHidChange.stop();
    // While a pass is running, a new firing only restarts the timer, so two enumerations never
    // overlap.
    if (HidChangeBusy) {
        TimerHidChange.start();
        return;
    }
    console_.logDebug(QStringLiteral(">>>HidChange  tick:") + QString::number(tick()));
    sink_->replyOkCleared();
    TimerScan.stop();
    HidChangeBusy = true;
    emit usbListingStarted();

    const QList<platform::HidBackend::DeviceInfo> devices = hid_->enumerate();
    // hidPaths_ is rebuilt from this enumeration, and hidDevicesChanged later compares against it.
    hidPaths_.clear();
    for (const auto& d : devices) {
        hidPaths_ << d.path;
        JvHidDeviceController1Enumerate();
    }
    // The module holds one device at most: the reader, until this pass.
    const int held = usbLink_.isOpen() && hidPaths_.contains(usbLink_.path()) ? 1 : 0;
    if (console_.option(ConsolePort::Option::LogDev1)) {
        // Example: three devices listed, with the open reader's path among them, give 2 checked in
        // and 1 checked out.
        console_.logDebug(QStringLiteral(">NumCheckedInDevices:") + QString::number(devices.size() - held));
        console_.logDebug(QStringLiteral(">NumCheckedOutDevices:") + QString::number(held));
    }
    // A fresh pass: the reader is bound again from what is found now.
    releaseReader();
    UsbReaderPresent = false;

    // found stays -1 when no reader is seen. It is also -1 when the reader has an empty name and
    // so has no list item.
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
        // The index logged is that of the last item, so a nameless device shows the previous
        // device's index, or -1.
        console_.logDebug(QStringLiteral("Device ") + QString::number(items.size() - 1) +
                          QStringLiteral(" : ") + name + QStringLiteral(" ViD:") + hex4(d.vendorId) +
                          QStringLiteral("-PiD:") + hex4(d.productId));
        // Only the first device with the reader's vendor id becomes the reader. Finding it closes
        // the serial port.
        if (!reader && d.vendorId == kReaderVendorId) {
            // This points into devices, which lasts to the end of the pass.
            reader = &d;
            found = index;
            UsbReaderPresent = true;
            CloseComPort();
            emit usbReaderFound(name);
            if (console_.option(ConsolePort::Option::Usbs))
                console_.showStatus(QStringLiteral("->Lecteur Orvan détecté : ") + name);
        }
    }

    emit usbDevicesListed(items, found);

    // Without the Usbs option, the list and usbReaderFound are still emitted. Nothing is opened,
    // though, and neither usbReaderReturned nor usbReaderMissing follows.
    if (console_.option(ConsolePort::Option::Usbs)) {
        if (reader) {
            usbLink_.setPath(reader->path);
            if (usbLink_.open()) {
                ClearRxBuffer();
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

    HidChangeBusy = false;
    console_.logDebug(QStringLiteral("<<<HidChange  tick:") + QString::number(tick()));
    // The scan timer, stopped when the pass began, runs again only when the option is on and a
    // reader was found.
    if (console_.option(ConsolePort::Option::Usbs) && reader)
        TimerScan.start();
    emit usbListingEnded();
}
