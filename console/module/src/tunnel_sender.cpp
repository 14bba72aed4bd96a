/*
 * Builds reader command frames, sends them to a module through a UDP tunnel addressed by MAC, and
 * turns the reply frame into a CommandResult. A frame is a start byte, the reader number and the
 * command body, then a checksum over reader and body. Each send binds a fresh tunnel and accepts
 * only a well-formed reply whose instruction byte matches the one sent.
 */
#include "module/tunnel_sender.h"

#include "link/frame_codec.h"
#include "platform/clock.h"
#include "readers/udp_tunnel.h"

namespace module
{

QByteArray TunnelFrame(quint8 reader, const pages::CommandBody& body)
{
    const QByteArray inner = QByteArray(1, static_cast<char>(reader)) + body.bytes();
    return QByteArray(1, static_cast<char>(kFrameStart)) + inner + static_cast<char>(FrameChecksum(inner));
}

pages::CommandResult ResultOfReplyFrame(const QByteArray& frame)
{
    pages::CommandResult r;
    const QByteArray clear = UnescapeFrame(frame);
    if (clear.size() < 6 || static_cast<quint8>(clear.at(0)) != kFrameStart) {
        r.timedOut = true;
        return r;
    }
    // After unescaping: instruction at 2, data length n at 3, n data bytes from 4, status at n+4
    // and a checksum over bytes 1 to n+4 at n+5; e.g. n=2 needs 8 bytes. Bad frames report a
    // timeout.
    const int n = static_cast<quint8>(clear.at(3));
    if (clear.size() < n + 6 || FrameChecksum(clear.mid(1, n + 4)) != static_cast<quint8>(clear.at(n + 5))) {
        r.timedOut = true;
        return r;
    }
    r.data = clear.mid(4, n);
    r.status = static_cast<quint8>(clear.at(n + 4));
    // Only statuses 0x90 to 0x9F count as success; other statuses still return data and status
    // with ok false.
    r.ok = r.status >= 0x90 && r.status <= 0x9F;
    return r;
}

UdpTunnelSender::UdpTunnelSender(QString broadcast, UdpOptions options)
    : broadcast_(std::move(broadcast)), options_(std::move(options))
{
}

pages::CommandResult UdpTunnelSender::sendThroughTunnel(const QByteArray& mac, const QByteArray& frame)
{
    pages::CommandResult result;
    // Starts as timed out, so an exchange that ends without an accepted reply reports a timeout.
    result.timedOut = true;
    const platform::SteadyClock clock;
    UdpTunnel tunnel(clock, options_);
    if (!tunnel.bind()) {
        result.writeFailed = true;
        return result;
    }
    // Only the reply to the frame's own instruction ends the exchange (not
    // a card event the reader sends meanwhile).
    const quint8 ins = frame.size() > 2 ? static_cast<quint8>(frame.at(2)) : 0;
    UdpTunnel::Callbacks callbacks;
    callbacks.onReply = [&](const TunnelReply& reply, const QString&, qint64 elapsedMs) {
        const QByteArray clear = UnescapeFrame(reply.frame);
        if (clear.size() < 3 || static_cast<quint8>(clear.at(2)) != ins)
            return false;
        pages::CommandResult r = ResultOfReplyFrame(reply.frame);
        if (!r.replied())
            return false;
        r.elapsedMs = elapsedMs;
        result = r;
        return true;
    };
    const UdpTunnel::Result sent = tunnel.exchange(broadcast_, mac + frame, callbacks);
    // A failed send replaces the timeout with writeFailed.
    if (!sent.sent) {
        result.timedOut = false;
        result.writeFailed = true;
    }
    return result;
}

} // namespace module
