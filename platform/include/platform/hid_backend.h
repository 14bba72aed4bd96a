#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

namespace platform
{

// USB HID access as the reader link needs it. Reports travel with their report
// id as first byte (65 bytes for the readers: id 0 + 64 data bytes).
// Signals are delivered on the thread that owns the backend (the GUI thread).
class HidBackend : public QObject
{
    Q_OBJECT
public:
    struct DeviceInfo {
        QString path; // opaque, passed back to open()
        quint16 vendorId = 0;
        quint16 productId = 0;
        QString manufacturer;
        QString product;
        QString serialNumber;
    };

    using QObject::QObject;
    ~HidBackend() override = default;

    [[nodiscard]] virtual QList<DeviceInfo> enumerate() = 0;
    // Opens one device; only one is open at a time. Input reports then arrive
    // through reportReceived.
    [[nodiscard]] virtual bool open(const QString& path) = 0;
    virtual void close() = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
    // Writes one output report (report id first); returns the bytes written or -1.
    virtual int writeReport(const QByteArray& report) = 0;
    // Output report length of the open device, report id included.
    [[nodiscard]] virtual int outputReportLength() const { return 65; }

signals:
    // One input report, report id stripped.
    void reportReceived(const QByteArray& report);
    // The set of devices may have changed (arrival or removal).
    void devicesChanged();
    // The open device failed (unplugged, I/O error).
    void deviceError(const QString& message);
};

} // namespace platform
