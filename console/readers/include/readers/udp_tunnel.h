#pragma once

// The UDP tunnel: one reader frame sent inside a datagram to the module with
// a given MAC, and its reply read back the same way.

#include "readers/udp_datagrams.h"
#include "readers/udp_options.h"

#include "platform/clock.h"

#include <QString>
#include <QUdpSocket>

#include <functional>
#include <memory>

class UdpTunnel
{
public:
    struct Datagram {
        QString sender;
        QByteArray bytes;
    };
    struct Callbacks {
        // The request went out (before any reply is read).
        std::function<void()> onSent;
        // A tunnel reply (any F9 datagram of 5 bytes or more): the window passes
        // reply.frame to the receive routine and returns whether the reply is
        // now complete (ReplyDone). elapsedMs counts from the send.
        std::function<bool(const TunnelReply& reply, const QString& sender, qint64 elapsedMs)> onReply;
        // Every datagram of 5 bytes or more, after onReply ("log udp all").
        std::function<void(const Datagram&)> onDatagram;
    };
    struct Result {
        bool sent = false;
        qint64 sendResult = -1; // what the send returned; see TunnelSendFailedLogLine
        bool done = false;      // an onReply returned true
        int replies = 0;        // tunnel replies taken
    };

    UdpTunnel(const platform::Clock& clock, UdpOptions options = {});
    ~UdpTunnel();
    UdpTunnel(const UdpTunnel&) = delete;
    UdpTunnel& operator=(const UdpTunnel&) = delete;

    // Opens the socket; false: log kBindSocketError, nothing is sent.
    [[nodiscard]] bool bind();
    // Sends 00 00 00 F8 + macAndFrame to broadcast and reads datagrams until a
    // reply is complete or the total time since the send has passed; a wait
    // without a datagram only goes round again. Needs bind(); the socket is closed
    // at the end. Blocks the calling thread for at most the total time.
    [[nodiscard]] Result exchange(const QString& broadcast, const QByteArray& macAndFrame,
                                  const Callbacks& callbacks);

private:
    const platform::Clock& clock_;
    UdpOptions options_;
    std::unique_ptr<QUdpSocket> socket_;
};
