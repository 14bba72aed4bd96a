#include "readersim/simulated_hid_backend.h"

#include "readersim/reader_link.h"
#include "readersim/simulated_reader.h"

namespace readersim
{

FakeHidBackend::FakeHidBackend(QObject* parent) : platform::HidBackend(parent) {}

FakeHidBackend::~FakeHidBackend() = default;

void FakeHidBackend::addDevice(SimulatedReader* reader, quint16 productId, quint16 vendorId)
{
    Device device;
    device.reader = reader;
    device.vendorId = vendorId;
    device.productId = productId;
    device.path = QStringLiteral("readersim-hid-%1").arg(devices_.size() + 1);
    device.up = reader->engine().isUp();
    device.bootLoader = reader->engine().inBootLoader();
    devices_.append(device);
    connect(reader, &SimulatedReader::stateChanged, this, [this, reader] {
        // One more turn of the loop: the reply that caused the change goes out first.
        QMetaObject::invokeMethod(
            this, [this, reader] { readerChanged(reader); }, Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(this, &FakeHidBackend::devicesChanged, Qt::QueuedConnection);
}

QList<platform::HidBackend::DeviceInfo> FakeHidBackend::enumerate()
{
    QList<DeviceInfo> out;
    for (const Device& device : devices_) {
        if (!device.reader || !device.reader->engine().isUp())
            continue;
        DeviceInfo info;
        info.path = device.path;
        info.vendorId = device.vendorId;
        info.productId = device.productId;
        info.manufacturer = QStringLiteral("Orvan");
        info.product = QString::fromLatin1(device.reader->engine().versionText());
        info.serialNumber = QString::number(device.reader->engine().number());
        out.append(info);
    }
    return out;
}

bool FakeHidBackend::open(const QString& path)
{
    close();
    for (int i = 0; i < devices_.size(); ++i) {
        const Device& device = devices_[i];
        if (device.path != path || !device.reader || !device.reader->engine().isUp())
            continue;
        open_ = i;
        ++opens_;
        link_ = new ReaderLink(
            device.reader, [this](const QByteArray& wire) { sendReports(wire); }, this);
        return true;
    }
    return false;
}

void FakeHidBackend::close()
{
    delete link_;
    link_ = nullptr;
    open_ = -1;
    // The reports of a device closed are not handed on.
    dropQueued();
}

bool FakeHidBackend::isOpen() const
{
    return open_ >= 0;
}

int FakeHidBackend::writeReport(const QByteArray& report)
{
    if (!isOpen() || report.isEmpty())
        return -1;
    written_.append(report);
    // Report id first, then frame bytes; the 0xFF filling never belongs to a frame.
    QByteArray bytes = report.mid(1);
    bytes.removeIf([](char c) { return static_cast<quint8>(c) == 0xFF; });
    link_->receive(bytes);
    return static_cast<int>(report.size());
}

void FakeHidBackend::sendReports(const QByteArray& wire)
{
    constexpr int kData = kReportSize - 1;
    for (qsizetype i = 0; i < wire.size(); i += kData) {
        QByteArray report = wire.mid(i, kData);
        report.resize(kData, static_cast<char>(0xFF));
        queueReport(report);
    }
}

void FakeHidBackend::readerChanged(SimulatedReader* reader)
{
    for (Device& device : devices_) {
        if (device.reader != reader)
            continue;
        const bool up = reader->engine().isUp();
        const bool bootLoader = reader->engine().inBootLoader();
        if (up == device.up && bootLoader == device.bootLoader)
            return;
        // Down, or restarted in the other mode: the device leaves the bus and
        // the handle on it is lost.
        const bool wasOpen = open_ >= 0 && devices_[open_].reader == reader;
        device.up = up;
        device.bootLoader = bootLoader;
        if (wasOpen) {
            // Nothing more goes to it; what it sent before comes first.
            delete link_;
            link_ = nullptr;
            open_ = -1;
        }
        // Its leaving is told behind the reports it sent before; a device
        // opened since is not the one that left.
        QMetaObject::invokeMethod(
            this,
            [this, lost = wasOpen ? opens_ : -1] {
                if (lost == opens_)
                    emit deviceError(QStringLiteral("device removed"));
                emit devicesChanged();
            },
            Qt::QueuedConnection);
        return;
    }
}

} // namespace readersim
