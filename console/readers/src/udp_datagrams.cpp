/*
 * Builds and reads the datagrams of the modules' UDP port, and the tunnel's frames and log texts.
 * Each request is a four-byte header (three zero bytes, then the code) plus a payload. The parsers
 * check the length and byte 3 before taking the MAC and frame at fixed offsets. UdpCommandFrame
 * turns command texts into a clear frame, which SecureTunnelFrame may scramble before
 * TunnelRequest wraps it.
 */
#include "readers/udp_datagrams.h"

#include "console/command_fields.h"

#include "readers/ip_text.h"

#include "link/frame_codec.h"

#include <QHostAddress>

namespace
{

QByteArray header(quint8 code)
{
    QByteArray h(4, '\0');
    h[3] = static_cast<char>(code);
    return h;
}

quint8 byteAt(const QByteArray& bytes, qsizetype i)
{
    return static_cast<quint8>(bytes.at(i));
}

} // namespace

QByteArray DiscoveryRequest()
{
    return header(kDiscoveryRequestCode);
}

bool IsDatagramTarget(const QString& address)
{
    QHostAddress a;
    // Requires exactly three dots on top of a valid IPv4 parse, and refuses 0.0.0.0.
    return CountChar(address, QLatin1Char('.')) == 3 && a.setAddress(address) &&
           a.protocol() == QAbstractSocket::IPv4Protocol && !a.isNull() &&
           a != QHostAddress(QHostAddress::AnyIPv4);
}

QString MacDashText(const QByteArray& mac)
{
    return BytesToHexSep(mac, QLatin1Char('-')).mid(1);
}

DiscoveryReply ParseDiscoveryReply(const QByteArray& datagram)
{
    DiscoveryReply r;
    if (datagram.size() < kDiscoveryReplyMin || byteAt(datagram, 3) != kDiscoveryReplyCode)
        return r;
    // The 30-byte minimum ensures that all six MAC bytes, 24 to 29, are present.
    r.mac = MacDashText(datagram.mid(24, kMacSize));
    r.kind = r.mac == QLatin1String(kIgnoredModuleMac) ? DiscoveryReply::Kind::IgnoredModule
                                                       : DiscoveryReply::Kind::Module;
    return r;
}

QByteArray TunnelRequest(const QByteArray& macAndFrame)
{
    return header(kTunnelRequestCode) + macAndFrame;
}

std::optional<TunnelReply> ParseTunnelReply(const QByteArray& datagram)
{
    // A five-byte datagram passes, giving a one-byte MAC and an empty frame; a full MAC with no
    // frame takes 10 bytes.
    if (datagram.size() < kTunnelReplyMin || byteAt(datagram, 3) != kTunnelReplyCode)
        return std::nullopt;
    TunnelReply r;
    r.mac = datagram.mid(4, kMacSize);
    r.frame = datagram.mid(4 + kMacSize);
    return r;
}

std::optional<QByteArray> MacFromColonText(const QString& text)
{
    const QByteArray mac = ColonHexToBytes(text);
    if (mac.size() != kMacSize)
        return std::nullopt;
    return mac;
}

std::optional<QByteArray> UdpCommandFrame(const UdpCommandTexts& texts)
{
    const std::optional<quint8> reader = DecimalByte(texts.reader);
    const std::optional<QByteArray> command =
        BuildCommandBody(texts.ins, texts.p1, texts.p2, texts.p3, texts.data, texts.noData);
    if (!reader || !command)
        return std::nullopt;
    // The tunnel carries the frame unescaped.
    const QByteArray body = QByteArray(1, static_cast<char>(*reader)) + *command;
    QByteArray frame;
    // The checksum covers the reader byte and the command, not the FD start byte.
    frame.append(static_cast<char>(kFrameStart));
    frame.append(body);
    frame.append(static_cast<char>(FrameChecksum(body)));
    return frame;
}

std::optional<QByteArray> SecureTunnelFrame(const QByteArray& frame, bool resynchroAuto, quint16& session,
                                            const RandomByte& rnd, const SessionKey& key)
{
    // FD reader Ins P1 P2 P3 ... checksum
    if (!resynchroAuto || frame.size() < 7)
        return frame;
    // A frame with P3 of 0 stays clear unless its instruction is kSyncInstruction.
    if (byteAt(frame, 5) == 0 && byteAt(frame, 2) != kSyncInstruction)
        return frame;
    // Scrambles Ins through the last data byte, leaving out FD, the reader byte and the checksum;
    // the reader byte is put back in front before BuildFrame rebuilds the wire form.
    QByteArray part = frame.mid(2, frame.size() - 3);
    if (ScrambledLengthWraps(part))
        return std::nullopt;
    SecureCommand(part, session, rnd, key);
    return BuildFrame(frame.mid(1, 1) + part);
}

QString TunnelSentLogLine(const QByteArray& macAndFrame)
{
    return QStringLiteral("udp>") + BytesToColonHex(macAndFrame);
}

QString TunnelSendFailedLogLine(qint64 result)
{
    return QStringLiteral("udp> : echec (") + QString::number(result) + QLatin1Char(')');
}

QString TunnelReplyText(const QByteArray& datagram)
{
    return BytesToColonHex(datagram.mid(4));
}

QString TunnelReplyLogLine(const QString& sender, const QByteArray& datagram)
{
    return QStringLiteral("<udp de ") + sender + QStringLiteral(" = ") + TunnelReplyText(datagram);
}

QString TunnelReplyStatusLine(const QString& sender)
{
    return QStringLiteral("-réponse udp de ") + sender;
}

QString TunnelAnyDatagramLogLine(const QString& sender, const QByteArray& datagram)
{
    // The hex of the whole datagram is appended directly after the text from byte 4.
    return QStringLiteral("?<udp de ") + sender + QStringLiteral(" = ") + TunnelReplyText(datagram) +
           BytesToColonHex(datagram);
}
