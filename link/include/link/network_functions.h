#pragma once

// What the console knows of the PC's own IPv4 set-up.

#include "platform/network_info.h"

#include <QList>
#include <QString>

struct TInterfaceReseau {
    QString Address;
    QString Netmask;
    QString Broadcast;
    bool Up = false;
    bool BroadcastCapable = false;
    bool NotLoopback = false;
};

// At most 15 characters; empty when unknown.
[[nodiscard]] QString LocalMachineName(const platform::NetworkInfo& net);
// First IPv4 address of the host name (trimmed). A blank name means this PC:
// its host name's address when an up interface holds it, else the first
// address outside 127/8 of an up interface. Empty when none.
[[nodiscard]] QString ResolveHostIP(const QString& host, const platform::NetworkInfo& net);
// One entry per IPv4 address of the interfaces; false when the list cannot be had.
[[nodiscard]] bool GetNetworkInterfaces(QList<TInterfaceReseau>& out, const platform::NetworkInfo& net);

// Broadcast address of ip under mask; see the rules in the .cpp. Returns false
// (broadcast empty) when an octet of ip or mask is not a number: an error the
// caller reports. An empty result with true means "no broadcast address".
[[nodiscard]] bool BroadcastAddress(const QString& ip, const QString& mask, QString& broadcast,
                                    const platform::NetworkInfo& net);

// Always false on Linux: there is no 32-bit-on-64-bit registry view to choose.
[[nodiscard]] inline bool RunsOnWindows64()
{
    return false;
}
[[nodiscard]] inline bool HasWow64Redirection()
{
    return false;
}
