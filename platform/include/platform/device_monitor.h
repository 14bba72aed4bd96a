#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QSocketNotifier;

namespace platform
{

// Device nodes arriving and leaving, as the system announces them.
class DeviceMonitor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // action "add", "remove", "change"...; node the /dev path (may be empty).
    void deviceEvent(const QString& action, const QString& subsystem, const QString& node);
};

// udev's monitor for some subsystems ("tty", "hidraw"), read on the GUI
// thread through a QSocketNotifier: nothing runs until an event comes.
// create() gives none where udev is absent (no udev daemon, no netlink
// socket); callers then fall back to comparing lists now and then.
class UdevMonitor : public DeviceMonitor
{
    Q_OBJECT

public:
    [[nodiscard]] static std::unique_ptr<DeviceMonitor> create(const QStringList& subsystems,
                                                               QObject* parent = nullptr);
    ~UdevMonitor() override;

private:
    struct Handles;
    UdevMonitor(std::unique_ptr<Handles> handles, QObject* parent);
    void readEvents();

    std::unique_ptr<Handles> h_;
};

// Where udev is absent: the entries of one folder (/dev) watched through the
// kernel's file notifications (inotify) on a QSocketNotifier. Entries made,
// removed or renamed there give one "change" event (no subsystem, no node)
// per batch the kernel reports. create() gives none when the folder cannot be
// watched.
class FolderMonitor : public DeviceMonitor
{
    Q_OBJECT

public:
    [[nodiscard]] static std::unique_ptr<DeviceMonitor> create(const QString& folder,
                                                               QObject* parent = nullptr);
    ~FolderMonitor() override;

private:
    FolderMonitor(int fd, QObject* parent);
    void readEvents();

    int fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// A cheap mark of /dev (its modification time): it moves whenever a node is
// made or removed there. The fallback lists devices again only when it moved;
// -1 when /dev cannot be read.
[[nodiscard]] qint64 DeviceNodesStamp();

} // namespace platform
