#pragma once

// Datagrams of UDP port 30718 of the serial-to-Ethernet modules: discovery
// (F6 request, F7 reply) and the tunnel that carries one reader frame to one
// module, addressed by its MAC (F8 request, F9 reply). The first three bytes
// are 00 00 00, byte 3 the code.
//
//   discovery request  00 00 00 F6
//   discovery reply    .. .. .. F7 ... MAC at bytes 24-29 (30 bytes at least)
//   tunnel request     00 00 00 F8 MAC(6) frame
//   tunnel reply       .. .. .. F9 MAC(6) reply frame in wire form

#include "link/scrambling.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

inline constexpr quint16 kModuleUdpPort = 30718;
inline constexpr int kUdpReadMax = 2048;
inline constexpr int kMacSize = 6;
inline constexpr int kDiscoveryReplyMin = 30;
inline constexpr quint8 kDiscoveryRequestCode = 0xF6;
inline constexpr quint8 kDiscoveryReplyCode = 0xF7;
inline constexpr quint8 kTunnelRequestCode = 0xF8;
inline constexpr quint8 kTunnelReplyCode = 0xF9;
inline constexpr int kTunnelReplyMin = 5;
// A module address that discovery never lists.
inline constexpr auto kIgnoredModuleMac = "00-20-4A-CA-25-B0";

[[nodiscard]] QByteArray DiscoveryRequest();

// The address a datagram goes to: a dotted IPv4 text, nothing else (an
// unreadable text must not turn into 0.0.0.0, this PC).
[[nodiscard]] bool IsDatagramTarget(const QString& address);

// Six bytes as "00-20-4A-01-02-03".
[[nodiscard]] QString MacDashText(const QByteArray& mac);

struct DiscoveryReply {
    enum class Kind {
        NotAReply,     // byte 3 is not F7, or fewer than 30 bytes
        IgnoredModule, // carries kIgnoredModuleMac
        Module,
    };
    Kind kind = Kind::NotAReply;
    QString mac; // dash form; set for IgnoredModule and Module
};
[[nodiscard]] DiscoveryReply ParseDiscoveryReply(const QByteArray& datagram);

// 00 00 00 F8 followed by the 6 MAC bytes and the frame.
[[nodiscard]] QByteArray TunnelRequest(const QByteArray& macAndFrame);

struct TunnelReply {
    QByteArray mac;   // bytes 4 to 9: the answering module (shorter when the datagram is)
    QByteArray frame; // from byte 10 on, possibly empty
};
// A tunnel reply: byte 3 is F9 and the datagram holds 5 bytes or more; none
// otherwise.
[[nodiscard]] std::optional<TunnelReply> ParseTunnelReply(const QByteArray& datagram);

// The MAC typed in eMac in colon form (":00:20:4A:01:02:03"); no value unless
// it gives exactly six bytes.
[[nodiscard]] std::optional<QByteArray> MacFromColonText(const QString& text);

// The texts of a command as the senders take them (reader and P3 decimal,
// Ins, P1, P2 hex, data in colon hex).
struct UdpCommandTexts {
    QString reader;
    QString ins;
    QString p1;
    QString p2;
    QString p3;
    bool noData = true;
    QString data;
};
// SendUdpCommand's clear frame: FD reader Ins P1 P2 P3 data checksum, not
// escaped. No value when the reader or P3 text holds no decimal number.
[[nodiscard]] std::optional<QByteArray> UdpCommandFrame(const UdpCommandTexts& texts);

// SendUdpFrame's scrambling of a clear frame (FD reader Ins P1 P2 P3 ... checksum):
// with "Resynchro auto" and (P3 not 0 or Ins E0) the command part is scrambled
// under session and the frame rebuilt in wire form (escaped); no value when
// its scrambled length would wrap (ScrambledLengthWraps). Otherwise, and for
// frames too short to hold P3, the frame is returned as it is.
[[nodiscard]] std::optional<QByteArray> SecureTunnelFrame(const QByteArray& frame, bool resynchroAuto,
                                                          quint16& session,
                                                          const RandomByte& rnd = SystemRandomByte(),
                                                          const SessionKey& key = SessionKey());

// Log texts of the tunnel.
// "udp>" + colon hex of MAC and frame
[[nodiscard]] QString TunnelSentLogLine(const QByteArray& macAndFrame);
// "udp> : echec (" + result + ")"
[[nodiscard]] QString TunnelSendFailedLogLine(qint64 result);
// colon hex of the datagram from byte 4 on
[[nodiscard]] QString TunnelReplyText(const QByteArray& datagram);
// "<udp de " + sender + " = " + reply text
[[nodiscard]] QString TunnelReplyLogLine(const QString& sender, const QByteArray& datagram);
// "-réponse udp de " + sender
[[nodiscard]] QString TunnelReplyStatusLine(const QString& sender);
// "?<udp de " + sender + " = " + reply text + colon hex of the whole datagram
[[nodiscard]] QString TunnelAnyDatagramLogLine(const QString& sender, const QByteArray& datagram);
