/*
 * Each backend call is passed straight to the wrapped backend, and its three signals are
 * re-emitted from this object, so the module may delete this wrapper without deleting the wrapped
 * backend.
 */
#pragma once

// Hands a HID backend owned elsewhere (the simulator's) to a module that
// wants to own its backend.

#include "platform/hid_backend.h"

class ForwardingHid final : public platform::HidBackend
{
public:
    explicit ForwardingHid(platform::HidBackend* to) : to_(to)
    {
        // Signal-to-signal connections re-emit each of the wrapped backend's signals from this
        // object, reaching whatever the module connected here.
        connect(to, &HidBackend::reportReceived, this, &HidBackend::reportReceived);
        connect(to, &HidBackend::devicesChanged, this, &HidBackend::devicesChanged);
        connect(to, &HidBackend::deviceError, this, &HidBackend::deviceError);
    }
    QList<DeviceInfo> enumerate() override { return to_->enumerate(); }
    bool open(const QString& path) override { return to_->open(path); }
    void close() override { to_->close(); }
    bool isOpen() const override { return to_->isOpen(); }
    int writeReport(const QByteArray& r) override { return to_->writeReport(r); }
    int outputReportLength() const override { return to_->outputReportLength(); }
    void takeArrived() override { to_->takeArrived(); }

private:
    // Not owned. It must outlive this object, since every call dereferences it.
    platform::HidBackend* to_;
};
