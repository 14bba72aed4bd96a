/*
 * Turns kernel notifications into deviceEvent signals on Qt's event loop. UdevMonitor subscribes
 * to udev's netlink events for the given subsystems and emits action, subsystem and device node
 * for each; FolderMonitor watches a folder with inotify and emits one generic "change" per batch.
 * Each factory returns null on any setup failure so the caller can fall back. DeviceNodesStamp
 * gives /dev's modification time, for telling whether the list of nodes may have changed.
 */
#include "platform/device_monitor.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <libudev.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform
{

struct UdevMonitor::Handles {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;

    // The notifier goes first so it stops watching the socket before the monitor that owns it is
    // released.
    ~Handles()
    {
        notifier.reset();
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
};

std::unique_ptr<DeviceMonitor> UdevMonitor::create(const QStringList& subsystems, QObject* parent)
{
    // Without the daemon no "udev" event ever comes.
    if (!QFileInfo::exists(QStringLiteral("/run/udev/control")))
        return nullptr;
    // On each early return h is destroyed, releasing whatever was made so far.
    auto h = std::make_unique<Handles>();
    h->context = udev_new();
    if (!h->context)
        return nullptr;
    // The "udev" source gives events after udev has processed them, not the kernel's raw ones.
    h->monitor = udev_monitor_new_from_netlink(h->context, "udev");
    if (!h->monitor)
        return nullptr;
    // A null devtype matches every device type of the subsystem; one name that fails to register
    // fails the whole monitor.
    for (const QString& s : subsystems)
        if (udev_monitor_filter_add_match_subsystem_devtype(h->monitor, s.toLatin1().constData(), nullptr) <
            0)
            return nullptr;
    if (udev_monitor_enable_receiving(h->monitor) < 0)
        return nullptr;
    const int fd = udev_monitor_get_fd(h->monitor);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<DeviceMonitor>(new UdevMonitor(std::move(h), parent));
}

UdevMonitor::UdevMonitor(std::unique_ptr<Handles> handles, QObject* parent)
    : DeviceMonitor(parent), h_(std::move(handles))
{
    h_->notifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(h_->monitor), QSocketNotifier::Read);
    connect(h_->notifier.get(), &QSocketNotifier::activated, this, &UdevMonitor::readEvents);
}

UdevMonitor::~UdevMonitor() = default;

void UdevMonitor::readEvents()
{
    // The socket does not block: every event waiting is read now.
    while (udev_device* d = udev_monitor_receive_device(h_->monitor)) {
        const char* action = udev_device_get_action(d);
        const char* subsystem = udev_device_get_subsystem(d);
        const char* node = udev_device_get_devnode(d);
        // Texts are copied before the device is released, since its strings belong to it; an
        // absent action, subsystem or node becomes empty.
        const QString a = QString::fromLatin1(action ? action : "");
        const QString s = QString::fromLatin1(subsystem ? subsystem : "");
        const QString n = QString::fromLocal8Bit(node ? node : "");
        udev_device_unref(d);
        emit deviceEvent(a, s, n);
    }
}

std::unique_ptr<DeviceMonitor> FolderMonitor::create(const QString& folder, QObject* parent)
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    constexpr uint32_t kEntries = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    // IN_ONLYDIR makes a path that is not a folder fail here; entries moved in or out count like
    // ones made or removed.
    if (::inotify_add_watch(fd, QFile::encodeName(folder).constData(), kEntries | IN_ONLYDIR) < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<DeviceMonitor>(new FolderMonitor(fd, parent));
}

FolderMonitor::FolderMonitor(int fd, QObject* parent)
    : DeviceMonitor(parent), fd_(fd), notifier_(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read))
{
    connect(notifier_.get(), &QSocketNotifier::activated, this, &FolderMonitor::readEvents);
}

FolderMonitor::~FolderMonitor()
{
    notifier_.reset();
    ::close(fd_);
}

void FolderMonitor::readEvents()
{
    // Everything waiting is read now; what it says is only that the folder
    // changed.
    alignas(inotify_event) char buf[4096];
    bool any = false;
    // Reads until the non-blocking descriptor has nothing left or reports 0; a read interrupted by
    // a signal is tried again.
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // One event stands for the whole batch, with empty subsystem and node.
    if (any)
        emit deviceEvent(QStringLiteral("change"), QString(), QString());
}

// Nanoseconds, e.g. 10 s and 5 ns give 10,000,000,005; -1 when /dev cannot be examined. Making or
// removing an entry in /dev changes it.
qint64 DeviceNodesStamp()
{
    struct stat st {
    };
    if (::stat("/dev", &st) != 0)
        return -1;
    return st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
}

} // namespace platform
