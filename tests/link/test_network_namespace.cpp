// Runs inside a network namespace holding 10.77.0.20/24 on lo (see CMakeLists).
#include "link/network_functions.h"

#include <gtest/gtest.h>

namespace
{

TEST(NetworkNamespace, InterfacesOfThisMachine)
{
    platform::SystemNetworkInfo net;
    QList<TInterfaceReseau> list;
    ASSERT_TRUE(GetNetworkInterfaces(list, net));
    bool found = false;
    for (const auto& i : list) {
        // This is the address the namespace puts on lo; no other entry in the list is checked.
        if (i.Address == QStringLiteral("10.77.0.20")) {
            found = true;
            EXPECT_EQ(i.Netmask, QStringLiteral("255.255.255.0"));
            EXPECT_TRUE(i.Up);
            EXPECT_FALSE(i.NotLoopback); // it sits on lo
        }
    }
    EXPECT_TRUE(found);
}

TEST(NetworkNamespace, BroadcastOfTheLocalAddress)
{
    platform::SystemNetworkInfo net;
    // Since lo holds the namespace's address, it is taken as the local address.
    EXPECT_EQ(ResolveHostIP(QString(), net), QStringLiteral("10.77.0.20"));
    QString out;
    ASSERT_TRUE(BroadcastAddress(QString(), QString(), out, net));
    EXPECT_EQ(out, QStringLiteral("10.77.0.255"));
}

} // namespace
