// Datagrams of the module port, the command frame of the tunnel, IP texts.
#include "readers/ip_text.h"
#include "readers/udp_datagrams.h"

#include "link/frame_codec.h"

#include <gtest/gtest.h>

namespace
{

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// IPOctet returns field n (1 to 4) of a dotted text. It returns 255 when n is outside that range
// or the field is missing, empty or not a number. The rows also show "2000" giving 200 and "300"
// giving 44 (300 − 256). The fourth field runs to the end of the text, so "3.4" fails.
TEST(IPOctet, Table)
{
    struct Case {
        const char* text;
        int n;
        int octet;
    };
    const Case cases[] = {
        {"192.168.1.20", 1, 192}, {"192.168.1.20", 2, 168},
        {"192.168.1.20", 3, 1},   {"192.168.1.20", 4, 20},
        {"192.168.1", 4, 255},    {"192.168.1", 1, 255},
        {"x.168.1.20", 1, 255},   {"192..1.20", 2, 255},
        {"192.168.1.", 4, 255},   {"10.1.2.2000", 4, 200},
        {"300.1.2.3", 1, 44},     {"10.1.2.3", 0, 255},
        {"10.1.2.3", 5, 255},     {"", 1, 255},
        {"10.1.2.3.4", 4, 255}, // "3.4"
    };
    for (const auto& c : cases)
        EXPECT_EQ(IPOctet(c.text, c.n), c.octet) << c.text << " / " << c.n;
}

TEST(CountChar, Occurrences)
{
    EXPECT_EQ(CountChar("192.168.1.20", '.'), 3);
    EXPECT_EQ(CountChar(":00:20:4A", ':'), 3);
    EXPECT_EQ(CountChar("", '.'), 0);
    EXPECT_EQ(CountChar("abc", '.'), 0);
}

TEST(NarrowBroadcast, ClassBroadcastBecomesTheOwnSlash24)
{
    struct Case {
        const char* broadcast;
        const char* address;
        const char* result;
    };
    const Case cases[] = {
        {"10.255.255.255", "10.1.2.7", "10.1.2.255"},
        {"172.16.255.255", "172.16.5.9", "172.16.5.255"},
        {"192.168.1.255", "192.168.1.20", "192.168.1.255"},
        {"192.168.255.255", "192.168.1.20", "192.168.1.255"},
        {"10.1.255.7", "10.1.2.7", "10.1.2.255"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NarrowBroadcast(c.broadcast, c.address), c.result) << c.broadcast;
}

// Builds a discovery reply of filler bytes with 00 00 00 F7 at the start and the six MAC bytes at
// offsets 24 to 29. So 30 bytes is the least that holds the whole MAC.
QByteArray discoveryReply(const QByteArray& mac, int size = 30)
{
    QByteArray d(size, '\x11');
    d[0] = d[1] = d[2] = 0;
    d[3] = static_cast<char>(0xF7);
    d.replace(24, 6, mac);
    return d.left(size);
}

// DiscoveryRequest is four bytes with F6 last. ParseDiscoveryReply needs F7 as byte 3 and at least
// 30 bytes, and prints the MAC at offset 24 as dash-separated upper-case hex. It accepts longer
// datagrams and marks the MAC kIgnoredModuleMac as IgnoredModule instead of Module.
TEST(DiscoveryDatagrams, RequestAndReplies)
{
    EXPECT_EQ(DiscoveryRequest(), hex("000000F6"));

    const DiscoveryReply found = ParseDiscoveryReply(discoveryReply(hex("00204A0102AB")));
    EXPECT_EQ(found.kind, DiscoveryReply::Kind::Module);
    EXPECT_EQ(found.mac, "00-20-4A-01-02-AB");

    const DiscoveryReply longer =
        ParseDiscoveryReply(discoveryReply(hex("00204A0102AB"), 64) + QByteArray(34, 'x'));
    EXPECT_EQ(longer.kind, DiscoveryReply::Kind::Module);

    const DiscoveryReply ignored = ParseDiscoveryReply(discoveryReply(hex("00204ACA25B0")));
    EXPECT_EQ(ignored.kind, DiscoveryReply::Kind::IgnoredModule);
    EXPECT_EQ(ignored.mac, kIgnoredModuleMac);

    // 29 bytes: the MAC would be cut short.
    EXPECT_EQ(ParseDiscoveryReply(discoveryReply(hex("00204A0102AB")).left(29)).kind,
              DiscoveryReply::Kind::NotAReply);
    QByteArray other = discoveryReply(hex("00204A0102AB"));
    other[3] = static_cast<char>(0xF9);
    EXPECT_EQ(ParseDiscoveryReply(other).kind, DiscoveryReply::Kind::NotAReply);
    EXPECT_EQ(ParseDiscoveryReply(hex("000000F7")).kind, DiscoveryReply::Kind::NotAReply);
    EXPECT_EQ(ParseDiscoveryReply({}).kind, DiscoveryReply::Kind::NotAReply);
}

TEST(DatagramTarget, OnlyDottedIPv4Addresses)
{
    EXPECT_TRUE(IsDatagramTarget("10.1.2.255"));
    EXPECT_TRUE(IsDatagramTarget("255.255.255.255"));
    EXPECT_FALSE(IsDatagramTarget(""));
    EXPECT_FALSE(IsDatagramTarget("no address"));
    EXPECT_FALSE(IsDatagramTarget("0.0.0.0"));
    EXPECT_FALSE(IsDatagramTarget("10.1.2"));
    EXPECT_FALSE(IsDatagramTarget("167838463")); // a number Qt would read as an address
    EXPECT_FALSE(IsDatagramTarget("::1"));
    EXPECT_FALSE(IsDatagramTarget("10.1.2.256"));
}

// With the flag true the data text ":AA:BB" is left out of the frame FD 01 15 00 00 00 EC.
// TunnelRequest puts 00 00 00 F8 before the MAC and frame. EC makes the bytes sum to FF: FD+01+15
// = 0x113, low byte 0x13, and 0x13 + 0xEC = 0xFF. The log line writes "udp>" and then each byte as
// ":XX".
TEST(TunnelDatagrams, CommandOfReaderOneInstruction15)
{
    UdpCommandTexts t{"1", "15", "00", "00", "0", true, ":AA:BB"};
    const auto frame = UdpCommandFrame(t);
    ASSERT_TRUE(frame.has_value());
    const auto mac = MacFromColonText(":00:20:4A:01:02:03");
    ASSERT_TRUE(mac.has_value());
    EXPECT_EQ(TunnelRequest(*mac + *frame), hex("000000F800204A010203FD0115000000EC"));
    EXPECT_EQ(TunnelSentLogLine(*mac + *frame), "udp>:00:20:4A:01:02:03:FD:01:15:00:00:00:EC");
}

// The rows show how each text is read. The reader and P3 are decimal: 12 gives 0C, 16 gives 10,
// and 300 gives its low byte 2C. The instruction, P1 and P2 are hex built from their hex digits
// only, so ":B:0" gives B0 and "x1y" gives 01. P3 uses its digits only, so "1 6" is 16. With the
// flag false the data bytes follow P3. An empty reader, an empty P3 or a P3 without digits gives
// no frame.
TEST(TunnelDatagrams, CommandFieldsAsTheSendersTakeThem)
{
    struct Case {
        UdpCommandTexts texts;
        const char* frame; // empty: not converted
    };
    const Case cases[] = {
        {{"12", "15", "00", "00", "0", true, {}}, "FD0C15000000"},
        {{"1", "15", "B0", "0", "16", true, {}}, "FD0115B00010"},
        {{"1", "15", "00", "00", "300", true, {}}, "FD011500002C"},
        {{"1", "15", ":B:0", "x1y", "1 6", true, {}}, "FD0115B00110"}, // only the digits count
        {{"1", "A9", "03", "00", "2", false, ":01:02"}, "FD01A90300020102"},
        {{"1", "15", "00", "00", "", true, {}}, ""},
        {{"", "15", "00", "00", "0", true, {}}, ""},
        {{"1", "15", "00", "00", "abc", true, {}}, ""},
    };
    for (const auto& c : cases) {
        const auto frame = UdpCommandFrame(c.texts);
        if (QByteArray(c.frame).isEmpty()) {
            EXPECT_FALSE(frame.has_value())
                << c.texts.reader.toStdString() << "/" << c.texts.p3.toStdString();
            continue;
        }
        ASSERT_TRUE(frame.has_value());
        const QByteArray body = hex(c.frame);
        EXPECT_EQ(frame->left(body.size()), body) << c.frame;
        // The frame is the expected bytes plus one checksum byte.
        ASSERT_EQ(frame->size(), body.size() + 1);
        // Summing every byte mod 256 checks that checksum without knowing its value.
        quint8 sum = 0;
        for (char b : *frame)
            sum = static_cast<quint8>(sum + static_cast<quint8>(b));
        EXPECT_EQ(sum, 0xFF) << c.frame; // not escaped: all bytes add up to FF
    }
}

// The text must start with a colon and give exactly six bytes. Lower-case hex is accepted; dashes,
// five bytes or seven bytes are not.
TEST(TunnelDatagrams, MacMustGiveSixBytes)
{
    EXPECT_EQ(MacFromColonText(":00:20:4a:01:02:03"), hex("00204A010203"));
    EXPECT_FALSE(MacFromColonText("MAC").has_value());
    EXPECT_FALSE(MacFromColonText("00-20-4A-01-02-03").has_value());
    EXPECT_FALSE(MacFromColonText(":00:20:4A:01:02").has_value());
    EXPECT_FALSE(MacFromColonText(":00:20:4A:01:02:03:04").has_value());
}

// Any F9 datagram of 5 bytes or more is a tunnel reply, whichever MAC it
// carries; its frame starts at byte 10.
TEST(TunnelDatagrams, EveryTunnelReplyOfFiveBytesOrMore)
{
    const QByteArray mac = hex("00204A010203");
    const QByteArray reply = hex("000000F9") + mac + hex("FD01150100907C");

    const auto ok = ParseTunnelReply(reply);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->mac, mac);
    EXPECT_EQ(ok->frame, hex("FD01150100907C"));

    const auto other = ParseTunnelReply(hex("000000F9") + hex("00204A010204") + hex("FD0115"));
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->mac, hex("00204A010204"));
    EXPECT_EQ(other->frame, hex("FD0115"));

    // Five bytes already make a reply: the MAC field holds whatever of bytes 4 to 9 is present,
    // here the one byte 00, and the frame is empty.
    const auto short5 = ParseTunnelReply(hex("000000F900"));
    ASSERT_TRUE(short5.has_value());
    EXPECT_EQ(short5->mac, hex("00"));
    EXPECT_TRUE(short5->frame.isEmpty());
    const auto empty = ParseTunnelReply(hex("000000F9") + mac);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->frame.isEmpty());

    EXPECT_FALSE(ParseTunnelReply(hex("000000F800204A010203FD")).has_value());
    EXPECT_FALSE(ParseTunnelReply(hex("000000F9")).has_value());
    EXPECT_FALSE(ParseTunnelReply(hex("F9")).has_value());

    // The reply log line names the sender and writes every byte after the four-byte header as
    // ":XX".
    EXPECT_EQ(TunnelReplyLogLine("10.77.0.21", reply),
              "<udp de 10.77.0.21 = :00:20:4A:01:02:03:FD:01:15:01:00:90:7C");
    EXPECT_EQ(TunnelAnyDatagramLogLine("10.77.0.21", hex("000000F70102")),
              "?<udp de 10.77.0.21 = :01:02:00:00:00:F7:01:02");
    EXPECT_EQ(TunnelReplyStatusLine("10.77.0.21"), "-réponse udp de 10.77.0.21");
    EXPECT_EQ(TunnelSendFailedLogLine(-1), "udp> : echec (-1)");
}

// SecureTunnelFrame returns the frame unchanged in three cases: a P3 of 0 with an instruction
// other than E0, the flag false, and the three-byte frame FD 01 15. None of these change the
// session.
TEST(TunnelDatagrams, ScramblingFollowsResynchroAndThePart)
{
    const QByteArray clear = *UdpCommandFrame({"1", "15", "00", "00", "0", true, {}});
    quint16 session = 0x1234;
    EXPECT_EQ(SecureTunnelFrame(clear, true, session), clear); // P3 0, not E0: in clear
    EXPECT_EQ(SecureTunnelFrame(*UdpCommandFrame({"1", "E0", "00", "00", "0", true, {}}), false, session),
              *UdpCommandFrame({"1", "E0", "00", "00", "0", true, {}}));
    EXPECT_EQ(session, 0x1234);
    const QByteArray shortFrame = hex("FD0115");
    EXPECT_EQ(SecureTunnelFrame(shortFrame, true, session), shortFrame);

    // A scrambled length byte that would wrap: no frame (249 data bytes make 250).
    for (const int bytes : {248, 249, 250}) {
        // The data text is ":22" repeated bytes times and P3 is that count, so UdpCommandFrame
        // accepts every frame here.
        const QString data = QString::fromLatin1(QByteArray(bytes, '\x22').toHex(':').prepend(':'));
        const QByteArray frame =
            *UdpCommandFrame({"1", "A9", "04", "00", QString::number(bytes), false, data});
        // With the flag true only 248 data bytes give a frame; 249 and 250 give none. With the
        // flag false all three frames come back as they are.
        EXPECT_EQ(SecureTunnelFrame(frame, true, session).has_value(), bytes == 248) << bytes;
        EXPECT_EQ(SecureTunnelFrame(frame, false, session), frame) << bytes;
    }
    EXPECT_EQ(session, 0x1234);

    // P3 not 0: the reader side gets the plain data back under the same session.
    const QByteArray withData = *UdpCommandFrame({"2", "A9", "03", "00", "4", false, ":FA:FB:01:02"});
    int n = 0;
    // The random byte source is the fixed sequence 0, 37, 74, … taken mod 253, so the scrambled
    // wire bytes are the same on every run.
    const RandomByte rnd = [&n] { return static_cast<quint8>(n++ * 37 % 253); };
    const QByteArray wire = SecureTunnelFrame(withData, true, session, rnd).value_or(QByteArray());
    EXPECT_NE(wire, withData);
    // Unescaping the wire frame must give FD, reader 02 and instruction A9 in clear. Its last byte
    // must be the checksum of byte 1 up to the byte before it.
    const QByteArray plain = UnescapeFrame(wire);
    ASSERT_GE(plain.size(), 7);
    EXPECT_EQ(static_cast<quint8>(plain[0]), 0xFD);
    EXPECT_EQ(static_cast<quint8>(plain[1]), 0x02);
    EXPECT_EQ(static_cast<quint8>(plain[2]), 0xA9);
    EXPECT_EQ(FrameChecksum(plain.mid(1, plain.size() - 2)), static_cast<quint8>(plain.back()));
    // The body drops FD, the reader and the checksum. UnsecureCommand decodes it in place under
    // the same session and gives back A9, P1 03, P2 00, P3 04 and the four data bytes.
    QByteArray body = plain.mid(2, plain.size() - 3);
    ASSERT_TRUE(UnsecureCommand(body, session));
    EXPECT_EQ(body, hex("A9030004FAFB0102"));
}

} // namespace
