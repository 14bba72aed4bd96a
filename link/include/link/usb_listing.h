#pragma once

#include "link/console_port.h"

#include "platform/clock.h"
#include "platform/hid_backend.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

class ReaderRescan;
class Tdm01;

// The USB HID readers: watching the bus, listing its devices (TimerHidChange,
// 250 ms, one-shot, after each change) and binding the reader found to the
// module's USB link.
class UsbListing : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kReaderVendorId = 0xC016;

    UsbListing(Tdm01& module, ConsolePort& console, platform::HidBackend& hid, ReaderRescan& rescan,
               std::shared_ptr<const platform::Clock> clock, QObject* parent = nullptr);

    void SetUsbActive(bool on);
    [[nodiscard]] bool UsbReaderBound() const;
    [[nodiscard]] static QString HidDeviceName(const platform::HidBackend::DeviceInfo& device);
    // Device list item text: name + " Vid" + XXXX + " Pid" + XXXX.
    [[nodiscard]] static QString UsbItemText(const QString& name, const platform::HidBackend::DeviceInfo& d);
    [[nodiscard]] platform::HidBackend& Hid() { return hid_; }

    // The last listing found the reader.
    [[nodiscard]] bool usbReaderPresent() const { return UsbReaderPresent; }
    void setUsbReaderPresent(bool present) { UsbReaderPresent = present; }
    // A listing is under way: a device change waits for its end.
    [[nodiscard]] bool hidChangeBusy() const { return HidChangeBusy; }
    void setHidChangeBusy(bool busy) { HidChangeBusy = busy; }
    [[nodiscard]] bool listingCheck() const { return ListingCheck; }
    void setListingCheck(bool on) { ListingCheck = on; }

    [[nodiscard]] const QTimer& hidChangeTimer() const { return TimerHidChange; }
    void setHidChangeInterval(int ms) { TimerHidChange.setInterval(ms); }

    // Event handlers (run by their events).
    void JvHidDeviceChange();
    void JvHidDeviceUnplug();
    void JvHidDeviceController1Arrival(const QString& path);
    void JvHidDeviceController1Removal(const QString& path);
    // One device seen by a listing.
    void JvHidDeviceController1Enumerate();
    void TimerHidChangeTimer();

signals:
    // A listing: it starts (the configuration view is reset and UsbListBox1
    // emptied), it finds the reader (its name is the version text), it lists
    // the devices (item texts, index of the reader's item or -1), the reader
    // is bound again or, with "USBs", is missing, and it ends.
    void usbListingStarted();
    void usbReaderFound(const QString& name);
    void usbDevicesListed(const QStringList& items, int readerIndex);
    void usbReaderReturned();
    void usbReaderMissing();
    void usbListingEnded();

private:
    // The backend says the device set changed: change, then one arrival or
    // removal per device that came or went.
    void hidDevicesChanged();
    // The bound reader left the bus: what it sent before is taken, then its
    // link closes.
    void releaseGoneReader();
    [[nodiscard]] qint64 tick() const { return clock_->nowMs(); }

    Tdm01& module_;
    ConsolePort& console_;
    platform::HidBackend& hid_;
    ReaderRescan& rescan_;
    std::shared_ptr<const platform::Clock> clock_;
    QTimer TimerHidChange;

    bool UsbReaderPresent = false;
    bool HidChangeBusy = false;
    bool ListingCheck = false;
    bool usbActive_ = false;
    QStringList hidPaths_; // devices present at the last look
};
