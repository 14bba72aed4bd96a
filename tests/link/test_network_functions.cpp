/*
 * Checks the helpers in link/network_functions.h against a platform::FakeNetworkInfo, so every
 * result follows from the host name, the resolved addresses and the interface list that the test
 * sets up. itf fills in one interface record and twoInterfaces builds the usual machine: loopback
 * first, then eth0 on a /22. The tests cover how BroadcastAddress turns an address and a mask into
 * a broadcast address, with or without an interface lookup, how ResolveHostIP picks the local
 * address, and how GetNetworkInterfaces copies the records.
 */
#include "link/network_functions.h"

#include <gtest/gtest.h>

namespace
{

platform::InterfaceAddress itf(const char* name, const char* addr, const char* mask, const char* bcast,
                               bool loopback = false, bool up = true)
{
    platform::InterfaceAddress a;
    a.interfaceName = QString::fromLatin1(name);
    a.address = QString::fromLatin1(addr);
    a.netmask = QString::fromLatin1(mask);
    a.broadcast = QString::fromLatin1(bcast);
    a.up = up;
    // A loopback interface is never broadcast capable, and every other interface is.
    a.broadcastCapable = !loopback;
    a.loopback = loopback;
    return a;
}

platform::FakeNetworkInfo twoInterfaces()
{
    platform::FakeNetworkInfo net;
    net.host = QStringLiteral("atelier-poste-technicien");
    // The host name resolves to an address that no interface in this list holds.
    net.resolved = {QStringLiteral("127.0.1.1")};
    net.list = {itf("lo", "127.0.0.1", "255.0.0.0", "", true),
                itf("eth0", "172.16.5.9", "255.255.252.0", "172.16.7.255")};
    return net;
}

TEST(NetworkFunctions, BroadcastAddressTable)
{
    const auto net = twoInterfaces();
    struct Case {
        const char* ip;
        const char* mask;
        const char* broadcast;
    } cases[] = {
        {"192.168.1.20", "255.255.255.0", "192.168.1.255"},
        {"192.168.1.20", "255.255.0.0", "192.168.255.255"},
        {"10.1.2.3", "", "10.255.255.255"}, // classful, no interface lookup
        {"172.16.5.9", "", "172.16.255.255"},
        {"200.1.2.3", "", "200.1.2.255"},
        {"127.0.0.1", "", ""},
        {"224.0.0.1", "", ""},
        {"0.1.2.3", "", ""},
        {"lecteur", "", ""},                    // no dot: nothing
        {"10.1.2.7", "255.255.255", "10.1.2."}, // mask runs out first
        {"10.1", "255.255.255.0", "10.1"},
        {"", "", "172.16.7.255"},              // local address and its interface's mask
        {"", "255.255.255.0", "172.16.5.255"}, // local address, mask as given
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ip) + " / " + c.mask);
        // The output starts as "stale" so that the check shows BroadcastAddress overwrites it,
        // even with an empty result.
        QString out = QStringLiteral("stale");
        EXPECT_TRUE(BroadcastAddress(QString::fromLatin1(c.ip), QString::fromLatin1(c.mask), out, net));
        EXPECT_EQ(out, QString::fromLatin1(c.broadcast));
    }
}

TEST(NetworkFunctions, NonNumericOctetIsAnErrorNotACrash)
{
    const auto net = twoInterfaces();
    for (auto [ip, mask] : {std::pair{"10.x.2.3", "255.255.255.0"}, std::pair{"10.1.2.3", "255.a.0.0"},
                            std::pair{"x.1.2.3", ""}}) {
        QString out = QStringLiteral("stale");
        EXPECT_FALSE(BroadcastAddress(QString::fromLatin1(ip), QString::fromLatin1(mask), out, net)) << ip;
        // A failed call also empties the output.
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST(NetworkFunctions, InterfacesAndNames)
{
    const auto net = twoInterfaces();
    QList<TInterfaceReseau> list;
    ASSERT_TRUE(GetNetworkInterfaces(list, net));
    ASSERT_EQ(list.size(), 2);
    // The list keeps the fake's order, so lo comes first.
    EXPECT_FALSE(list[0].NotLoopback);
    EXPECT_TRUE(list[1].NotLoopback);
    EXPECT_EQ(list[1].Address, QStringLiteral("172.16.5.9"));
    EXPECT_EQ(list[1].Netmask, QStringLiteral("255.255.252.0"));
    EXPECT_EQ(list[1].Broadcast, QStringLiteral("172.16.7.255"));
    EXPECT_TRUE(list[1].BroadcastCapable);

    // The expected name is the first 15 characters of the host name.
    EXPECT_EQ(LocalMachineName(net), QStringLiteral("atelier-poste-t"));
    EXPECT_FALSE(RunsOnWindows64());
    EXPECT_FALSE(HasWow64Redirection());
}

TEST(NetworkFunctions, LocalAddress)
{
    auto net = twoInterfaces();
    // the host name maps to 127.0.1.1, which no interface holds
    EXPECT_EQ(ResolveHostIP(QStringLiteral("  "), net), QStringLiteral("172.16.5.9"));
    // the host name's address wins when an interface holds it
    net.list.append(itf("eth1", "192.168.3.4", "255.255.255.0", "192.168.3.255"));
    net.resolved = {QStringLiteral("192.168.3.4")};
    // A null host name, like a blank one, means the local machine.
    EXPECT_EQ(ResolveHostIP(QString(), net), QStringLiteral("192.168.3.4"));
    // a named host resolves as it is
    net.resolved = {QStringLiteral(" 10.0.0.8")};
    // The spaces around both the name and the resolved address are dropped.
    EXPECT_EQ(ResolveHostIP(QStringLiteral(" lecteur "), net), QStringLiteral("10.0.0.8"));
    net.resolved.clear();
    EXPECT_EQ(ResolveHostIP(QStringLiteral("inconnu"), net), QString());
    // nothing but loopback: no local address
    platform::FakeNetworkInfo lonely;
    lonely.list = {itf("lo", "127.0.0.1", "255.0.0.0", "", true)};
    EXPECT_EQ(ResolveHostIP(QString(), lonely), QString());
    QString out = QStringLiteral("stale");
    // Having no local address still counts as success, with an empty broadcast address.
    EXPECT_TRUE(BroadcastAddress(QString(), QString(), out, lonely));
    EXPECT_EQ(out, QString());
}

} // namespace
