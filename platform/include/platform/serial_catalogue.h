#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QSettings;

namespace platform
{

class DeviceMonitor;

// The serial ports of the PC under stable COMn numbers, the way the console
// names them. Rule:
//   /dev/ttySk    -> COM(1 + k)     k 0..99   (COM1..COM100)
//   /dev/ttyUSBk  -> COM(101 + k)   k 0..99   (COM101..COM200)
//   /dev/ttyACMk  -> COM(201 + k)   k 0..99   (COM201..COM300)
//   extra paths   -> the number given at registration, or COM301, COM302, ...
//                    in registration order (pty devices in tests, odd adapters)
// Any other device gets no number and is not listed. A number therefore stays
// with its device node whatever else is plugged in.
// Changes are found from udev's events on the "tty" subsystem (or the
// monitor given); where udev is absent, from the kernel's notifications of
// entries made or removed in /dev; failing both, by comparing the list with
// the previous one every pollIntervalMs, the system's list being read again
// only when /dev changed. refresh() always reads it.
class SerialCatalogue : public QObject
{
    Q_OBJECT
public:
    struct Port {
        int number = 0; // n of COMn
        QString path;
        bool operator==(const Port&) const = default;
    };
    // Extra paths taken in all, at most: COM301 to COM400.
    static constexpr int kMaxExtraPaths = 100;
    // Lists the serial device paths present; defaults to QSerialPortInfo.
    using Lister = std::function<QStringList()>;

    explicit SerialCatalogue(QObject* parent = nullptr, Lister lister = {});
    ~SerialCatalogue() override;

    // COM number of a path by the rule above (extras included); 0 when none.
    [[nodiscard]] int numberOf(const QString& path) const;
    [[nodiscard]] static int ruleNumber(const QString& path);
    // Path of COMn among the ports present; empty when absent.
    [[nodiscard]] QString pathOf(int number) const;
    // Ports present, by increasing number.
    [[nodiscard]] const QList<Port>& ports() const { return ports_; }

    // Registers a path outside the rule; number 0 takes the next free one from
    // 301. Returns the number given. The port is listed while the path exists.
    int addExtraPath(const QString& path, int number = 0);
    // Registers many paths (numbers from the next free one) with one look at
    // the system; a path given twice keeps its first number. Extras beyond
    // kMaxExtraPaths in all are left out: returns how many of the paths
    // given were.
    qsizetype addExtraPaths(const QStringList& paths);
    void removeExtraPath(const QString& path);
    // The paths of the settings' serial/extraPorts, trimmed, empty ones left out.
    [[nodiscard]] static QStringList extraPathsFromSettings(const QSettings& settings);

    // Reads the list again; emits changed when it differs.
    void refresh();
    // Watches through the monitor set, else udev's or the /dev folder's when
    // the lister is the system's, else by comparison every pollIntervalMs.
    void startWatching(int pollIntervalMs = 1000);
    void stopWatching();
    // The source of arrival and removal events (tests give a fake one).
    void setMonitor(std::unique_ptr<DeviceMonitor> monitor);
    [[nodiscard]] bool watchingEvents() const { return monitor_ && watching_; }
    [[nodiscard]] bool polling() const { return poll_.isActive(); }

signals:
    void changed(const QList<SerialCatalogue::Port>& added, const QList<SerialCatalogue::Port>& removed);

private:
    [[nodiscard]] QList<Port> scan(const QStringList& listed) const;
    void update(const QStringList& listed);
    void poll();

    [[nodiscard]] int nextExtraNumber() const;

    bool systemLister_; // the lister is the system's
    Lister lister_;
    QStringList listed_; // what the lister gave last
    qint64 stamp_ = -1;  // DeviceNodesStamp() when it gave it
    std::unique_ptr<DeviceMonitor> monitor_;
    bool watching_ = false;
    QList<Port> extras_;
    QHash<QString, int> extraNumbers_; // path -> number, for extras_
    QList<Port> ports_;
    QTimer poll_;
};

} // namespace platform
