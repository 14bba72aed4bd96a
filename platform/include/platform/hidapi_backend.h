#pragma once

#include "platform/hid_backend.h"

#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

struct hid_device_;

namespace platform
{

class DeviceMonitor;

// HidBackend on hidapi (hidraw). Threading:
// - every hidapi call runs under hidMutex_ (hidapi is not thread-safe on every
//   backend), except the reader thread's read of its own open device, which
//   never waits for the lock (close() joins the thread before hid_close);
// - one reader thread per open device reads input reports as they come and
//   queues them for the owner's thread (takeArrived hands them on at once);
// - while someone listens to devicesChanged, device changes come from udev's
//   events on "hidraw"; where udev is absent, by enumerating again every
//   pollIntervalMs when /dev changed, and comparing the paths.
class HidapiBackend final : public HidBackend
{
    Q_OBJECT
public:
    enum class ReaderState { Idle, Running, StopRequested, Stopped };

    static constexpr int kInputReportSize = 64;
    static constexpr int kReadTimeoutMs = 20;

    explicit HidapiBackend(QObject* parent = nullptr, int pollIntervalMs = 1000);
    ~HidapiBackend() override;

    [[nodiscard]] QList<DeviceInfo> enumerate() override;
    [[nodiscard]] bool open(const QString& path) override;
    void close() override;
    [[nodiscard]] bool isOpen() const override;
    int writeReport(const QByteArray& report) override;

private:
    void readLoop();
    void pollDevices();
    void compareDevices();
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

    mutable std::mutex hidMutex_;   // guards every hidapi call and device_
    hid_device_* device_ = nullptr; // guarded by hidMutex_; fixed while reader_ runs
    std::thread reader_;            // owner thread only
    std::atomic<ReaderState> state_{ReaderState::Idle};
    QStringList knownPaths_; // owner thread only
    QTimer poll_;            // owner thread only
    int pollIntervalMs_;
    qint64 stamp_ = -1;                      // owner thread only: /dev at the last enumeration
    std::unique_ptr<DeviceMonitor> monitor_; // owner thread only
};

} // namespace platform
