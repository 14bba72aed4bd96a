#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <mutex>

namespace platform
{

// USB HID access as the reader link needs it. Reports travel with their report
// id as first byte (65 bytes for the readers: id 0 + 64 data bytes).
// Signals are delivered on the thread that owns the backend (the GUI thread).
// Input reports wait in the backend's queue until then.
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
    // Hands on at once, in order, the input reports that have arrived and
    // wait for the event loop (a reply time-out looks here before it is
    // judged).
    virtual void takeArrived();
    // Bytes of the input reports that wait for the event loop.
    [[nodiscard]] qint64 queuedBytes() const;

signals:
    // One input report, report id stripped.
    void reportReceived(const QByteArray& report);
    // The set of devices may have changed (arrival or removal).
    void devicesChanged();
    // The open device failed (unplugged, I/O error).
    void deviceError(const QString& message);

protected:
    // Queues one input report, from any thread: the owner's event loop hands
    // it on through reportReceived, unless takeArrived does first.
    void queueReport(const QByteArray& report);
    // Forgets the reports not handed on yet (the device closed).
    void dropQueued();

private:
    // Hands on the oldest report queued; false when there is none.
    bool handOnOne();

    mutable std::mutex queueMutex_;
    QList<QByteArray> queued_; // guarded by queueMutex_
};

} // namespace platform
