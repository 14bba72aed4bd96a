// Broadcast addresses of the IP pass and the tunnel; the discovery's outcome.
#include "readers/broadcast_addresses.h"
#include "readers/detection.h"

#include <gtest/gtest.h>

namespace
{

// Every interface is up, able to broadcast and shares one name, so only the address and mask
// decide whether it is kept.
platform::InterfaceAddress iface(const char* address, const char* mask)
{
    platform::InterfaceAddress a;
    a.interfaceName = "eth0";
    a.address = address;
    a.netmask = mask;
    a.up = true;
    a.broadcastCapable = true;
    return a;
}

// Keeps the texts of one kind in their original order, so each log channel can be compared on its
// own.
QStringList textsOf(const QList<ReaderLogLine>& lines, ReaderLogLine::Kind kind)
{
    QStringList out;
    for (const auto& l : lines)
        if (l.kind == kind)
            out << l.text;
    return out;
}

TEST(ListBroadcastAddresses, OnePerInterfaceNarrowedToItsSlash24)
{
    platform::FakeNetworkInfo net;
    net.host = "atelier";
    net.list = {iface("127.0.0.1", "255.0.0.0"), iface("10.1.2.7", "255.255.255.0"),
                iface("", "255.255.255.0"), iface("172.16.5.9", "255.255.0.0"),
                iface("192.168.1.20", "255.255.255.0")};
    const BroadcastList b = ListBroadcastAddresses(net);
    EXPECT_EQ(b.addresses, (QStringList{"10.1.2.255", "172.16.5.255", "192.168.1.255"}));
    EXPECT_EQ(textsOf(b.lines, ReaderLogLine::Kind::Debug),
              (QStringList{"station : atelier (10.1.2.7)", "ip:10.1.2.7 masque:255.255.255.0",
                           "ip:172.16.5.9 masque:255.255.0.0", "ip:192.168.1.20 masque:255.255.255.0"}));
    EXPECT_EQ(textsOf(b.lines, ReaderLogLine::Kind::Status),
              QStringList{"station : atelier (10.1.2.7) <3 interfaces réseau>"});
    EXPECT_TRUE(textsOf(b.lines, ReaderLogLine::Kind::Log).isEmpty());
}

// The callback sees each computed address in order, and whatever it returns is what the list
// keeps.
TEST(ListBroadcastAddresses, ConfirmedAddressesAreTheEditedOnes)
{
    platform::FakeNetworkInfo net;
    net.list = {iface("10.1.2.7", "255.255.255.0"), iface("192.168.1.20", "255.255.255.0")};
    QStringList shown;
    const BroadcastList b = ListBroadcastAddresses(net, [&shown](const QString& a) {
        shown << a;
        return a == "10.1.2.255" ? QStringLiteral("10.1.255.255") : a;
    });
    EXPECT_EQ(shown, (QStringList{"10.1.2.255", "192.168.1.255"}));
    EXPECT_EQ(b.addresses, (QStringList{"10.1.255.255", "192.168.1.255"}));
}

// The unreadable second address stops the walk. The valid third interface is never reached, no
// status line is written, and the error is the last line.
TEST(ListBroadcastAddresses, AFailedComputationEndsTheWalk)
{
    platform::FakeNetworkInfo net;
    net.list = {iface("192.168.1.20", "255.255.255.0"), iface("abc.1.2.3", "255.255.255.0"),
                iface("10.1.2.7", "255.0.0.0")};
    const BroadcastList b = ListBroadcastAddresses(net);
    EXPECT_EQ(b.addresses, QStringList{"192.168.1.255"});
    EXPECT_EQ(textsOf(b.lines, ReaderLogLine::Kind::Log), QStringList{kBroadcastError});
    EXPECT_TRUE(textsOf(b.lines, ReaderLogLine::Kind::Status).isEmpty());
    EXPECT_EQ(b.lines.last().text, kBroadcastError);
}

// With 25 interfaces only the first kInterfaceSlots are kept, the last of them being the 21st,
// 192.168.21.255.
TEST(ListBroadcastAddresses, AtMostTwentyOneSlots)
{
    platform::FakeNetworkInfo net;
    for (int i = 1; i <= 25; ++i)
        net.list << iface(qPrintable(QStringLiteral("192.168.%1.1").arg(i)), "255.255.255.0");
    const BroadcastList b = ListBroadcastAddresses(net);
    ASSERT_EQ(b.addresses.size(), kInterfaceSlots);
    EXPECT_EQ(b.addresses.last(), "192.168.21.255");
}

// The tunnel takes the first non-loopback address, narrowed to .255 even under a /16 mask; with
// only loopback there is none.
TEST(TunnelBroadcastAddress, OwnAddressNarrowed)
{
    platform::FakeNetworkInfo net;
    net.list = {iface("127.0.0.1", "255.0.0.0"), iface("192.168.1.20", "255.255.0.0")};
    EXPECT_EQ(TunnelBroadcastAddress(net), "192.168.1.255");
    net.list = {iface("192.168.1.20", "255.255.255.0")};
    EXPECT_EQ(TunnelBroadcastAddress(net), "192.168.1.255");
    net.list = {iface("127.0.0.1", "255.0.0.0")};
    EXPECT_FALSE(TunnelBroadcastAddress(net).has_value());
}

TLecteur ipEntry(const char* ip, int number = 1)
{
    TLecteur r;
    r.Link = kLinkIp;
    r.Ip = ip;
    r.Number = number;
    return r;
}

TLecteur usbEntry()
{
    TLecteur r;
    r.Link = kLinkUsb;
    r.Number = 1;
    return r;
}

// A found address is silent when no IP entry holds it. Repeats count once, and USB entries cover
// no address. The found count is the number of entries, so two readers behind one module give 2.
// Only SilentReaders sets showProgXport and the status line.
TEST(DetectionOutcome, SilentReadersAreAddressesWithoutAnIpEntry)
{
    struct Case {
        const char* what;
        QList<TLecteur> entries;
        QStringList found;
        bool addrEmpty;
        DetectionAlert::Kind kind;
        const char* text;
    };
    const Case cases[] = {
        {"nothing at all", {}, {}, true, DetectionAlert::Kind::NoReader, "aucun lecteur trouvé ."},
        {"one of two refuses TCP",
         {ipEntry("10.77.0.21")},
         {"10.77.0.21", "10.77.0.22"},
         false,
         DetectionAlert::Kind::SilentReaders,
         "Des lecteurs n'ont pas répondu"},
        {"none confirmed",
         {},
         {"10.77.0.21"},
         false,
         DetectionAlert::Kind::SilentReaders,
         "Des lecteurs n'ont pas répondu"},
        // one module answering on two broadcast addresses
        {"same address twice",
         {ipEntry("10.77.0.21")},
         {"10.77.0.21", "10.77.0.21"},
         false,
         DetectionAlert::Kind::Found,
         "1 lecteur(s) trouvé(s) ."},
        // a USB reader does not stand for a silent module
        {"usb and a silent module",
         {usbEntry()},
         {"10.77.0.21"},
         false,
         DetectionAlert::Kind::SilentReaders,
         "Des lecteurs n'ont pas répondu"},
        {"two readers behind one module",
         {ipEntry("10.77.0.21", 1), ipEntry("10.77.0.21", 2)},
         {"10.77.0.21"},
         false,
         DetectionAlert::Kind::Found,
         "2 lecteur(s) trouvé(s) ."},
        {"usb only", {usbEntry()}, {}, true, DetectionAlert::Kind::Found, "1 lecteur(s) trouvé(s) ."},
    };
    for (const auto& c : cases) {
        const DetectionAlert a = DetectionOutcome(c.entries, c.found, c.addrEmpty);
        EXPECT_EQ(a.kind, c.kind) << c.what;
        EXPECT_EQ(a.text, c.text) << c.what;
        const bool silent = c.kind == DetectionAlert::Kind::SilentReaders;
        EXPECT_EQ(a.showProgXport, silent) << c.what;
        EXPECT_EQ(a.statusLine, silent ? QString(kSilentReadersStatus) : QString()) << c.what;
    }

    // Colour, position and display time are fixed for each outcome.
    const DetectionAlert none = DetectionOutcome({}, {}, true);
    EXPECT_EQ(none.colour, 0x8080FFu);
    EXPECT_EQ(none.position, 0);
    const DetectionAlert silent = DetectionOutcome({}, {"10.77.0.21"}, false);
    EXPECT_EQ(silent.colour, 0x4080FFu);
    EXPECT_EQ(silent.position, 1);
    const DetectionAlert found = DetectionOutcome({usbEntry()}, {}, true);
    EXPECT_EQ(found.colour, 0x008000u);
    EXPECT_EQ(found.position, 1);
    EXPECT_EQ(found.seconds, 2);
}

TEST(DetectionOutcome, UnconfirmedAddressesOnceInOrder)
{
    EXPECT_EQ(UnconfirmedIpAddresses({"10.0.0.3", "10.0.0.1", "10.0.0.3", "10.0.0.2"}, {ipEntry("10.0.0.1")}),
              (QStringList{"10.0.0.3", "10.0.0.2"}));
    EXPECT_EQ(ScanStatusLine("10.77.0.255", 2), "scan \"10.77.0.255\" : 2");
}

} // namespace
