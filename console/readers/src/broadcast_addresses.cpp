/*
 * Builds the broadcast addresses that discovery sends to, one per usable network interface,
 * together with the log lines that report the station and its interfaces. ListBroadcastAddresses
 * walks the interface table, derives each broadcast through BroadcastAddress, narrows a wide one
 * to the local /24 and lets the caller confirm or edit each. TunnelBroadcastAddress gives the
 * single address the UDP tunnel uses.
 */
#include "readers/broadcast_addresses.h"

#include "readers/ip_text.h"

#include "link/network_functions.h"

namespace
{

ReaderLogLine line(ReaderLogLine::Kind kind, const QString& text)
{
    return {kind, text};
}

} // namespace

BroadcastList ListBroadcastAddresses(const platform::NetworkInfo& net,
                                     const std::function<QString(const QString&)>& confirm)
{
    BroadcastList out;
    QList<TInterfaceReseau> interfaces;
    if (!GetNetworkInterfaces(interfaces, net))
        return out;
    // Interfaces past kInterfaceSlots are never examined, so counted cannot exceed it.
    if (interfaces.size() > kInterfaceSlots)
        interfaces.resize(kInterfaceSlots);

    const QString name = LocalMachineName(net);
    const QString localIp = ResolveHostIP(QString(), net);
    const QString station =
        QStringLiteral("station : ") + name + QStringLiteral(" (") + localIp + QLatin1Char(')');
    out.lines << line(ReaderLogLine::Kind::Debug, station);

    int counted = 0;
    for (const auto& slot : interfaces) {
        if (slot.Address.isEmpty() || slot.Address == QLatin1String("127.0.0.1"))
            continue;
        QString b;
        (void)BroadcastAddress(slot.Address, QString(), b, net); // an error leaves b empty
        // One interface whose broadcast cannot be derived stops the whole walk: addresses found so
        // far are kept, but the closing status line is not added.
        if (b.isEmpty()) {
            out.lines << line(ReaderLogLine::Kind::Log, QString::fromUtf8(kBroadcastError));
            return out;
        }
        b = NarrowBroadcast(b, slot.Address);
        if (confirm)
            b = confirm(b);
        out.addresses << b;
        out.lines << line(ReaderLogLine::Kind::Debug,
                          QStringLiteral("ip:") + slot.Address + QStringLiteral(" masque:") + slot.Netmask);
        ++counted;
    }
    out.lines << line(ReaderLogLine::Kind::Status,
                      station + QStringLiteral(" <%1 interfaces réseau>").arg(counted));
    return out;
}

std::optional<QString> TunnelBroadcastAddress(const platform::NetworkInfo& net)
{
    QString b;
    (void)BroadcastAddress(QString(), QString(), b, net);
    if (b.isEmpty())
        return std::nullopt;
    // With no interface address given, the broadcast is narrowed against this PC's own address.
    return NarrowBroadcast(b, ResolveHostIP(QString(), net));
}
