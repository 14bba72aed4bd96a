/*
 * Keeps a numbered list of serial ports and reports changes to it. System ports are numbered by
 * their device name, and extra paths get stored numbers from 301 up. scan merges both lists into
 * one sorted list with unique numbers. update diffs that list against the previous one and emits
 * changed(added, removed). Changes are picked up by a device monitor when one is set, otherwise by
 * a timer poll.
 */
#include "platform/serial_catalogue.h"

#include "platform/device_monitor.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSet>
#include <QSettings>

#include <algorithm>

namespace platform
{

namespace
{

// Above the rule ranges: the highest rule number is ttyACM99, 201 + 99 = 300.
constexpr int kFirstExtra = 301;

QStringList systemPorts()
{
    QStringList out;
    for (const QSerialPortInfo& i : QSerialPortInfo::availablePorts())
        out << i.systemLocation();
    return out;
}

} // namespace

// systemLister_ is true only when no lister is given. The first listing is taken here without
// emitting changed.
SerialCatalogue::SerialCatalogue(QObject* parent, Lister lister)
    : QObject(parent), systemLister_(!lister), lister_(lister ? std::move(lister) : Lister(systemPorts))
{
    connect(&poll_, &QTimer::timeout, this, &SerialCatalogue::poll);
    stamp_ = DeviceNodesStamp();
    listed_ = lister_();
    ports_ = scan(listed_);
}

SerialCatalogue::~SerialCatalogue() = default;

int SerialCatalogue::ruleNumber(const QString& path)
{
    // Examples: /dev/ttyS0 gives 1, /dev/ttyUSB3 gives 104, /dev/ttyACM12 gives 213. Any other
    // name gives 0, which scan drops unless the path is an extra.
    static const QRegularExpression re(QStringLiteral("^/dev/tty(S|USB|ACM)(\\d{1,2})$"));
    const auto m = re.match(path);
    if (!m.hasMatch())
        return 0;
    const int k = m.captured(2).toInt();
    const QString kind = m.captured(1);
    if (kind == u"S")
        return 1 + k;
    if (kind == u"USB")
        return 101 + k;
    return 201 + k;
}

int SerialCatalogue::numberOf(const QString& path) const
{
    // A stored extra number takes precedence over the rule number.
    return extraNumbers_.value(path, ruleNumber(path));
}

QString SerialCatalogue::pathOf(int number) const
{
    for (const Port& p : ports_)
        if (p.number == number)
            return p.path;
    return {};
}

int SerialCatalogue::nextExtraNumber() const
{
    // With extras numbered 301 and 305 this gives 306. With no extras it gives 301.
    int number = kFirstExtra;
    for (const Port& p : extras_)
        number = std::max(number, p.number + 1);
    return number;
}

int SerialCatalogue::addExtraPath(const QString& path, int number)
{
    // Adding a path again replaces its entry, so a path holds only one number.
    if (extraNumbers_.contains(path)) {
        extras_.removeIf([&](const Port& p) { return p.path == path; });
        extraNumbers_.remove(path);
    }
    if (number <= 0)
        number = nextExtraNumber();
    extras_.append({number, path});
    extraNumbers_.insert(path, number);
    refresh();
    return number;
}

qsizetype SerialCatalogue::addExtraPaths(const QStringList& paths)
{
    // New paths are numbered consecutively. A path repeated in the input is skipped once it has
    // been inserted, and only paths refused by the limit are counted.
    int number = nextExtraNumber();
    qsizetype leftOut = 0;
    for (const QString& path : paths) {
        if (extraNumbers_.contains(path))
            continue;
        if (extras_.size() >= kMaxExtraPaths) {
            ++leftOut;
            continue;
        }
        extras_.append({number, path});
        extraNumbers_.insert(path, number);
        ++number;
    }
    refresh();
    return leftOut;
}

void SerialCatalogue::removeExtraPath(const QString& path)
{
    if (!extraNumbers_.remove(path))
        return;
    extras_.removeIf([&](const Port& p) { return p.path == path; });
    refresh();
}

QStringList SerialCatalogue::extraPathsFromSettings(const QSettings& settings)
{
    QStringList paths;
    for (const QString& path : settings.value(QStringLiteral("serial/extraPorts")).toStringList())
        if (!path.trimmed().isEmpty())
            paths << path.trimmed();
    return paths;
}

QList<SerialCatalogue::Port> SerialCatalogue::scan(const QStringList& listed) const
{
    QList<Port> out;
    QSet<int> taken;
    // Numbers of 0 or below are dropped, and the first claim on a number wins. Extras are added
    // first, so an extra holding a rule number hides the system port that has it.
    auto add = [&](const Port& p) {
        if (p.number > 0 && !taken.contains(p.number)) {
            taken.insert(p.number);
            out.append(p);
        }
    };
    // An extra is listed only while its path exists.
    for (const Port& p : extras_)
        if (QFileInfo::exists(p.path))
            add(p);
    for (const QString& path : listed)
        add({numberOf(path), path});
    std::sort(out.begin(), out.end(), [](const Port& a, const Port& b) { return a.number < b.number; });
    return out;
}

void SerialCatalogue::refresh()
{
    // The stamp is taken before listing, so a change made during the listing makes the next poll
    // read again.
    stamp_ = DeviceNodesStamp();
    listed_ = lister_();
    update(listed_);
}

void SerialCatalogue::poll()
{
    // The system's list is read again only when /dev changed; the extra
    // paths are looked at every time.
    if (systemLister_ && stamp_ >= 0 && DeviceNodesStamp() == stamp_) {
        if (!extras_.isEmpty())
            update(listed_);
    } else {
        refresh();
    }
}

void SerialCatalogue::update(const QStringList& listed)
{
    const QList<Port> now = scan(listed);
    if (now == ports_)
        return;
    // Both lists are sorted by number, which is unique in each: one merge.
    QList<Port> added, removed;
    qsizetype i = 0, j = 0;
    while (i < now.size() || j < ports_.size()) {
        // Example: old list [1 ttyS0, 104 ttyUSB3] and new list [104 ttyUSB3, 301 x] give removed
        // [1] and added [301].
        if (j == ports_.size() || (i < now.size() && now[i].number < ports_[j].number)) {
            added.append(now[i++]);
        } else if (i == now.size() || ports_[j].number < now[i].number) {
            removed.append(ports_[j++]);
        } else {
            // The same number with a different port is reported as both removed and added.
            if (now[i] != ports_[j]) {
                added.append(now[i]);
                removed.append(ports_[j]);
            }
            ++i;
            ++j;
        }
    }
    ports_ = now;
    emit changed(added, removed);
}

void SerialCatalogue::setMonitor(std::unique_ptr<DeviceMonitor> monitor)
{
    monitor_ = std::move(monitor);
    if (!monitor_)
        return;
    connect(monitor_.get(), &DeviceMonitor::deviceEvent, this, [this] {
        // Monitor events are ignored while not watching.
        if (watching_)
            refresh();
    });
}

void SerialCatalogue::startWatching(int pollIntervalMs)
{
    // A monitor is built only for the system lister: udev first, then watching /dev.
    if (!monitor_ && systemLister_) {
        std::unique_ptr<DeviceMonitor> m = UdevMonitor::create({QStringLiteral("tty")});
        if (!m)
            m = FolderMonitor::create(QStringLiteral("/dev"));
        setMonitor(std::move(m));
    }
    watching_ = true;
    if (monitor_) {
        // The refresh catches changes made before the monitor was connected.
        poll_.stop();
        // What came before the monitor listened.
        refresh();
    } else {
        poll_.start(pollIntervalMs);
    }
}

void SerialCatalogue::stopWatching()
{
    // The monitor stays connected, and its events are ignored through watching_.
    watching_ = false;
    poll_.stop();
}

} // namespace platform
