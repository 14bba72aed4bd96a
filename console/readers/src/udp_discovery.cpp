/*
 * Runs one discovery round on a socket that lives only for the call. It binds, sends one request
 * to the broadcast, then collects module replies until a wait brings nothing or the total time
 * runs out.
 */
#include "readers/udp_discovery.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>

UdpDiscovery::Result UdpDiscovery::run(const QString& broadcast,
                                       const std::function<void(const Hit&)>& onHit) const
{
    Result result;
    QUdpSocket socket;
    if (!socket.bind(options_.bindAddress, options_.bindPort)) {
        result.failure = Failure::Bind;
        return result;
    }
    const QByteArray request = DiscoveryRequest();
    // An address that is not a plain IPv4 text counts as a send failure without sending; a partial
    // write fails too.
    if (!IsDatagramTarget(broadcast) ||
        socket.writeDatagram(request, QHostAddress(broadcast), options_.modulePort) != request.size()) {
        result.failure = Failure::Send;
        return result;
    }
    const QDeadlineTimer total(options_.totalMs);
    bool running = true;
    while (running && !total.hasExpired()) {
        // The last wait is cut to what remains, so the round does not outlast totalMs by a whole
        // select time-out.
        const int wait = static_cast<int>(std::min<qint64>(options_.selectTimeoutMs, total.remainingTime()));
        if (!socket.waitForReadyRead(wait)) {
            running = false; // nothing more within one wait, or a socket error
            break;
        }
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram(kUdpReadMax);
            const DiscoveryReply reply = ParseDiscoveryReply(d.data());
            if (reply.kind != DiscoveryReply::Kind::Module)
                continue;
            // The sender is turned into plain dotted IPv4 text before it is stored and reported.
            const Hit hit{QHostAddress(d.senderAddress().toIPv4Address()).toString(), reply.mac};
            result.hits << hit;
            if (onHit)
                onHit(hit);
        }
    }
    return result;
}
