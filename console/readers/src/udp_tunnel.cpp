/*
 * Sends one tunnel request and gathers its replies on a socket that bind opens and exchange
 * consumes, so each exchange needs its own bind. Replies go to the caller's onReply until it
 * reports completion or the total time runs out.
 */
#include "readers/udp_tunnel.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>

#include <algorithm>

UdpTunnel::UdpTunnel(const platform::Clock& clock, UdpOptions options)
    : clock_(clock), options_(std::move(options))
{
}

UdpTunnel::~UdpTunnel() = default;

bool UdpTunnel::bind()
{
    socket_ = std::make_unique<QUdpSocket>();
    if (socket_->bind(options_.bindAddress, options_.bindPort))
        return true;
    socket_.reset();
    return false;
}

UdpTunnel::Result UdpTunnel::exchange(const QString& broadcast, const QByteArray& macAndFrame,
                                      const Callbacks& callbacks)
{
    Result result;
    if (!socket_)
        return result;
    const std::unique_ptr<QUdpSocket> socket = std::move(socket_); // closed on every way out

    const QByteArray datagram = TunnelRequest(macAndFrame);
    if (IsDatagramTarget(broadcast))
        result.sendResult = socket->writeDatagram(datagram, QHostAddress(broadcast), options_.modulePort);
    // The time and deadline are taken after the write, so elapsedMs and totalMs count from the
    // send.
    const qint64 sentAt = clock_.nowMs();
    const QDeadlineTimer total(options_.totalMs);
    // An address that cannot be sent to leaves sendResult at -1, so it fails here like a short
    // write.
    if (result.sendResult != datagram.size())
        return result;
    result.sent = true;
    if (callbacks.onSent)
        callbacks.onSent();

    while (!result.done && !total.hasExpired()) {
        const int wait = static_cast<int>(std::min<qint64>(options_.selectTimeoutMs, total.remainingTime()));
        if (!socket->waitForReadyRead(wait)) {
            // Unlike in discovery, a time-out only starts another wait; only another socket error
            // ends the loop early.
            if (socket->error() != QAbstractSocket::SocketTimeoutError)
                break; // a broken socket would not wait again
            continue;
        }
        while (!result.done && socket->hasPendingDatagrams()) {
            const QNetworkDatagram d = socket->receiveDatagram(kUdpReadMax);
            const QByteArray bytes = d.data();
            if (bytes.size() < kTunnelReplyMin)
                continue;
            const QString sender = QHostAddress(d.senderAddress().toIPv4Address()).toString();
            if (const auto reply = ParseTunnelReply(bytes)) {
                ++result.replies;
                // Once done is set, later queued datagrams are left unread, but this one still
                // reaches onDatagram.
                if (callbacks.onReply && callbacks.onReply(*reply, sender, clock_.nowMs() - sentAt))
                    result.done = true;
            }
            if (callbacks.onDatagram)
                callbacks.onDatagram({sender, bytes});
        }
    }
    return result;
}
