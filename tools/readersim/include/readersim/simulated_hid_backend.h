#pragma once

// A HidBackend whose devices are simulated readers. Output reports carry
// report id 0 and frame bytes with 0xFF filling; input reports are 64 bytes
// (report id stripped), 0xFF filled. A reader that is down leaves the bus;
// one that switches between application and boot loader re-enumerates. The
// reports a reader sent before it left are handed on before the device error
// and the change its leaving gives.

#include "platform/hid_backend.h"

#include <QList>
#include <QPointer>

namespace readersim
{

class ReaderLink;
class SimulatedReader;

class FakeHidBackend : public platform::HidBackend
{
    Q_OBJECT
public:
    static constexpr quint16 kReaderVendorId = 0xC016;
    static constexpr int kReportSize = 65; // report id + 64 bytes

    explicit FakeHidBackend(QObject* parent = nullptr);
    ~FakeHidBackend() override;

    // The reader should be made with ReaderConfig::usb set.
    void addDevice(SimulatedReader* reader, quint16 productId = 0x0001, quint16 vendorId = kReaderVendorId);

    [[nodiscard]] QList<DeviceInfo> enumerate() override;
    [[nodiscard]] bool open(const QString& path) override;
    void close() override;
    [[nodiscard]] bool isOpen() const override;
    int writeReport(const QByteArray& report) override;

    // Output reports written, as received (for tests).
    [[nodiscard]] const QList<QByteArray>& writtenReports() const { return written_; }

private:
    struct Device {
        QPointer<SimulatedReader> reader;
        quint16 vendorId = 0;
        quint16 productId = 0;
        QString path;
        bool up = true; // as last announced
        bool bootLoader = false;
    };

    void sendReports(const QByteArray& wire);
    void readerChanged(SimulatedReader* reader);

    QList<Device> devices_;
    int open_ = -1;
    int opens_ = 0; // devices opened so far
    ReaderLink* link_ = nullptr;
    QList<QByteArray> written_;
};

} // namespace readersim
