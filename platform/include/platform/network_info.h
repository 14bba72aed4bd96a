#pragma once

#include <QList>
#include <QString>

namespace platform
{

// One IPv4 address of a local interface.
struct InterfaceAddress {
    QString interfaceName;
    QString address;   // dotted decimal
    QString netmask;   // dotted decimal
    QString broadcast; // dotted decimal, empty when the interface has none
    bool up = false;
    bool broadcastCapable = false;
    bool loopback = false;
};

// What the console may ask of the PC's own network set-up. Tests replace it.
class NetworkInfo
{
public:
    virtual ~NetworkInfo() = default;
    [[nodiscard]] virtual QString hostName() const = 0;
    // IPv4 addresses of a host name, in the resolver's order; empty when unknown.
    [[nodiscard]] virtual QStringList resolveIPv4(const QString& host) const = 0;
    // Every IPv4 address of every interface, interfaces in system order.
    [[nodiscard]] virtual QList<InterfaceAddress> addresses() const = 0;
};

// The real one: QNetworkInterface and QHostInfo.
class SystemNetworkInfo final : public NetworkInfo
{
public:
    [[nodiscard]] QString hostName() const override;
    [[nodiscard]] QStringList resolveIPv4(const QString& host) const override;
    [[nodiscard]] QList<InterfaceAddress> addresses() const override;
};

// A fixed answer for tests.
class FakeNetworkInfo final : public NetworkInfo
{
public:
    QString host;
    QStringList resolved; // answer of resolveIPv4 for any name
    QList<InterfaceAddress> list;

    [[nodiscard]] QString hostName() const override { return host; }
    [[nodiscard]] QStringList resolveIPv4(const QString&) const override { return resolved; }
    [[nodiscard]] QList<InterfaceAddress> addresses() const override { return list; }
};

} // namespace platform
