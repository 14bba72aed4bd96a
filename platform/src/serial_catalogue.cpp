#include "platform/serial_catalogue.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <algorithm>

namespace platform
{

namespace
{

constexpr int kFirstExtra = 301;

QStringList systemPorts()
{
    QStringList out;
    for (const QSerialPortInfo& i : QSerialPortInfo::availablePorts())
        out << i.systemLocation();
    return out;
}

} // namespace

SerialCatalogue::SerialCatalogue(QObject* parent, Lister lister)
    : QObject(parent), lister_(lister ? std::move(lister) : Lister(systemPorts))
{
    connect(&poll_, &QTimer::timeout, this, &SerialCatalogue::refresh);
    ports_ = scan();
}

int SerialCatalogue::ruleNumber(const QString& path)
{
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
    for (const Port& p : extras_)
        if (p.path == path)
            return p.number;
    return ruleNumber(path);
}

QString SerialCatalogue::pathOf(int number) const
{
    for (const Port& p : ports_)
        if (p.number == number)
            return p.path;
    return {};
}

int SerialCatalogue::addExtraPath(const QString& path, int number)
{
    removeExtraPath(path);
    if (number <= 0) {
        number = kFirstExtra;
        for (const Port& p : std::as_const(extras_))
            number = std::max(number, p.number + 1);
    }
    extras_.append({number, path});
    refresh();
    return number;
}

void SerialCatalogue::removeExtraPath(const QString& path)
{
    const auto n = extras_.removeIf([&](const Port& p) { return p.path == path; });
    if (n)
        refresh();
}

QList<SerialCatalogue::Port> SerialCatalogue::scan() const
{
    QList<Port> out;
    auto add = [&](const Port& p) {
        if (p.number > 0 &&
            std::none_of(out.begin(), out.end(), [&](const Port& q) { return q.number == p.number; }))
            out.append(p);
    };
    for (const Port& p : extras_)
        if (QFileInfo::exists(p.path))
            add(p);
    for (const QString& path : lister_())
        add({numberOf(path), path});
    std::sort(out.begin(), out.end(), [](const Port& a, const Port& b) { return a.number < b.number; });
    return out;
}

void SerialCatalogue::refresh()
{
    const QList<Port> now = scan();
    if (now == ports_)
        return;
    QList<Port> added, removed;
    for (const Port& p : now)
        if (!ports_.contains(p))
            added.append(p);
    for (const Port& p : std::as_const(ports_))
        if (!now.contains(p))
            removed.append(p);
    ports_ = now;
    emit changed(added, removed);
}

void SerialCatalogue::startWatching(int pollIntervalMs)
{
    poll_.start(pollIntervalMs);
}

void SerialCatalogue::stopWatching()
{
    poll_.stop();
}

} // namespace platform
