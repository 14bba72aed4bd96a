/*
 * Answers questions about the host name, IPv4 lookups and interface addresses through Qt's
 * networking classes. Resolving a name blocks inside QHostInfo::fromName, and nothing is kept
 * between calls.
 */
#include "platform/network_info.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace platform
{

QString SystemNetworkInfo::hostName() const
{
    return QHostInfo::localHostName();
}

QStringList SystemNetworkInfo::resolveIPv4(const QString& host) const
{
    QStringList out;
    QHostAddress literal;
    // A literal address skips the lookup: an IPv4 literal comes back in QHostAddress's text form,
    // and an IPv6 literal gives an empty list.
    if (literal.setAddress(host)) {
        if (literal.protocol() == QAbstractSocket::IPv4Protocol)
            out << literal.toString();
        return out;
    }
    const QHostInfo info = QHostInfo::fromName(host);
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            out << a.toString();
    }
    return out;
}

QList<InterfaceAddress> SystemNetworkInfo::addresses() const
{
    QList<InterfaceAddress> out;
    // There is one entry per IPv4 address of each interface. An interface with two addresses
    // yields two entries with the same flags, and IPv6 entries are skipped.
    for (const QNetworkInterface& itf : QNetworkInterface::allInterfaces()) {
        const auto flags = itf.flags();
        for (const QNetworkAddressEntry& e : itf.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            InterfaceAddress a;
            a.interfaceName = itf.name();
            a.address = e.ip().toString();
            a.netmask = e.netmask().toString();
            // An address without a broadcast gets an empty string.
            a.broadcast = e.broadcast().isNull() ? QString() : e.broadcast().toString();
            a.up = flags.testFlag(QNetworkInterface::IsUp);
            a.broadcastCapable = flags.testFlag(QNetworkInterface::CanBroadcast);
            a.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
            out << a;
        }
    }
    return out;
}

} // namespace platform
