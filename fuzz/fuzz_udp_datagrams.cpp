// Datagrams received on the module port, and the texts the UDP paths read.
#include "readers/ip_text.h"
#include "readers/serial_ports.h"
#include "readers/udp_datagrams.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace
{

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // Discovery replies: a MAC only from 30 bytes on and with code F7.
    const DiscoveryReply d = ParseDiscoveryReply(bytes);
    if (d.kind != DiscoveryReply::Kind::NotAReply) {
        check(bytes.size() >= kDiscoveryReplyMin && static_cast<quint8>(bytes[3]) == kDiscoveryReplyCode);
        check(d.mac.size() == 17);
        check((d.kind == DiscoveryReply::Kind::IgnoredModule) == (d.mac == QLatin1String(kIgnoredModuleMac)));
    }

    // Tunnel replies: any F9 datagram of 5 bytes or more.
    if (const auto r = ParseTunnelReply(bytes)) {
        check(bytes.size() >= 5 && static_cast<quint8>(bytes[3]) == kTunnelReplyCode);
        check(r->mac == bytes.mid(4, kMacSize));
        check(r->frame == bytes.mid(4 + kMacSize));
    } else {
        check(bytes.size() < 5 || static_cast<quint8>(bytes[3]) != kTunnelReplyCode);
    }
    if (bytes.size() >= 5) {
        check(TunnelReplyText(bytes).size() == 3 * (bytes.size() - 4));
        (void)TunnelAnyDatagramLogLine(QStringLiteral("10.0.0.1"), bytes);
    }

    // The same bytes as typed texts: addresses, port names, a command.
    const QString text = QString::fromLatin1(bytes);
    for (int n = 0; n <= 5; ++n)
        (void)IPOctet(text, n);
    check(CountChar(text, QLatin1Char('.')) == static_cast<int>(text.count(QLatin1Char('.'))));
    (void)NarrowBroadcast(text, text);
    (void)IsDatagramTarget(text);
    if (const auto port = SerialPortNumber(text))
        check(*port > 0);
    (void)MacFromColonText(text);

    const QStringList f = text.split(QLatin1Char('\n'));
    UdpCommandTexts t;
    t.reader = f.value(0);
    t.ins = f.value(1);
    t.p1 = f.value(2);
    t.p2 = f.value(3);
    t.p3 = f.value(4);
    t.data = f.value(5);
    t.noData = t.data.isEmpty();
    if (const auto frame = UdpCommandFrame(t)) {
        quint8 sum = 0;
        for (char b : *frame)
            sum = static_cast<quint8>(sum + static_cast<quint8>(b));
        if (frame->size() - 2 < 256) // longer bodies sum only (length mod 256) bytes
            check(sum == 0xFF);
        check(static_cast<quint8>(frame->at(0)) == 0xFD);
    }
    return 0;
}
