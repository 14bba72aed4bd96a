/*
 * Answers questions about this machine's network from a platform::NetworkInfo: its name cut to 15
 * characters, the IPv4 address of a host or of this PC, its interfaces as TInterfaceReseau
 * records, and the broadcast address for an address and mask. For this PC's own address, the
 * broadcast uses the mask of the interface holding that address; when no mask is given or found,
 * the mask comes from the address's class.
 */
#include "link/network_functions.h"

#include <QStringList>

namespace
{

bool isLoopbackAddress(const QString& a)
{
    return a.startsWith(QLatin1String("127."));
}

// The mask of the interface that holds address, empty when none does.
QString maskOfAddress(const QString& address, const platform::NetworkInfo& net)
{
    QString mask;
    for (const auto& a : net.addresses()) {
        if (a.address == address && !a.netmask.isEmpty())
            mask = a.netmask; // later matches replace earlier ones
    }
    return mask;
}

} // namespace

QString LocalMachineName(const platform::NetworkInfo& net)
{
    return net.hostName().left(15);
}

QString ResolveHostIP(const QString& host, const platform::NetworkInfo& net)
{
    const QString name = host.trimmed();
    if (!name.isEmpty()) {
        const QStringList found = net.resolveIPv4(name);
        // A named host gives the first IPv4 address it resolves to, trimmed, or an empty string
        // when it resolves to none.
        return found.isEmpty() ? QString() : found.first().trimmed();
    }
    // This PC: its host name's address when an up interface holds it (Debian
    // maps the host name to 127.0.1.1, which no interface holds), else the
    // first address outside 127/8 of an up interface.
    const QList<platform::InterfaceAddress> own = net.addresses();
    const QString name15 = net.hostName();
    if (!name15.isEmpty()) {
        const QStringList found = net.resolveIPv4(name15);
        if (!found.isEmpty()) {
            QString first = found.first().trimmed();
            for (const auto& a : own) {
                if (a.up && a.address == first && !isLoopbackAddress(first))
                    return first;
            }
        }
    }
    for (const auto& a : own) {
        if (a.up && !isLoopbackAddress(a.address))
            return a.address;
    }
    return QString();
}

bool GetNetworkInterfaces(QList<TInterfaceReseau>& out, const platform::NetworkInfo& net)
{
    out.clear();
    for (const auto& a : net.addresses()) {
        TInterfaceReseau r;
        r.Address = a.address;
        r.Netmask = a.netmask;
        r.Broadcast = a.broadcast;
        r.Up = a.up;
        r.BroadcastCapable = a.broadcastCapable;
        r.NotLoopback = !a.loopback;
        out << r;
    }
    // Succeeds even when there are no interfaces, leaving out empty.
    return true;
}

bool BroadcastAddress(const QString& ipIn, const QString& maskIn, QString& broadcast,
                      const platform::NetworkInfo& net)
{
    broadcast.clear();
    QString ip = ipIn;
    QString mask = maskIn;
    if (!ip.isEmpty()) {
        // An address without a dot, or no address found for this PC, is not an error: the result
        // is true with broadcast empty.
        if (!ip.contains(QLatin1Char('.')))
            return true;
    } else {
        ip = ResolveHostIP(QString(), net);
        if (!ip.contains(QLatin1Char('.')))
            return true;
        if (mask.isEmpty())
            mask = maskOfAddress(ip, net);
    }

    const QStringList ipOctets = ip.split(QLatin1Char('.'));
    if (mask.isEmpty()) {
        bool ok = false;
        const int first = ipOctets.first().trimmed().toInt(&ok);
        if (!ok)
            return false;
        if (first >= 1 && first <= 126)
            mask = QStringLiteral("255.0.0.0");
        else if (first >= 128 && first <= 191)
            mask = QStringLiteral("255.255.0.0");
        else if (first >= 192 && first <= 223)
            mask = QStringLiteral("255.255.255.0");
        else
            return true;
    }

    const QStringList maskOctets = mask.split(QLatin1Char('.'));
    QString out;
    const qsizetype pairs = std::min(ipOctets.size(), maskOctets.size());
    for (qsizetype i = 0; i < pairs; ++i) {
        bool okIp = false;
        bool okMask = false;
        const int a = ipOctets[i].trimmed().toInt(&okIp);
        const int m = maskOctets[i].trimmed().toInt(&okMask);
        if (!okIp || !okMask)
            return false; // broadcast stays empty
        out += QString::number((a | ~m) & 0xFF) + QLatin1Char('.');
    }
    // The trailing dot is removed only when every address octet was paired with a mask octet.
    if (pairs == ipOctets.size())
        out.chop(1);
    broadcast = out;
    return true;
}
