#pragma once

#include "platform/hid_backend.h"

namespace platform
{

// HidBackend for tests: a list of devices, the reports written, and input
// reports injected by the test (delivered like the real ones, queued).
class FakeHidBackend final : public HidBackend
{
public:
    using HidBackend::HidBackend;

    QList<DeviceInfo> devices;
    QList<QByteArray> written;
    QStringList opened;     // paths passed to open(), in order
    QStringList unopenable; // paths whose open() fails
    int reportLength = 65;
    int writeResult = -2; // -2: the report size

    [[nodiscard]] QList<DeviceInfo> enumerate() override { return devices; }
    [[nodiscard]] bool open(const QString& path) override
    {
        opened << path;
        if (unopenable.contains(path))
            return false;
        open_ = path;
        return true;
    }
    void close() override
    {
        open_.clear();
        dropQueued();
    }
    [[nodiscard]] bool isOpen() const override { return !open_.isEmpty(); }
    [[nodiscard]] QString openPath() const { return open_; }
    int writeReport(const QByteArray& report) override
    {
        if (!isOpen())
            return -1;
        written << report;
        return writeResult == -2 ? static_cast<int>(report.size()) : writeResult;
    }
    [[nodiscard]] int outputReportLength() const override { return reportLength; }

    // Test side.
    void inject(const QByteArray& report)
    {
        if (isOpen())
            queueReport(report);
    }
    void change() { emit devicesChanged(); }
    void fail(const QString& message) { emit deviceError(message); }

private:
    QString open_;
};

} // namespace platform
