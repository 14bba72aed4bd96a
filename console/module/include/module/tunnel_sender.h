#pragma once

// Where the UDP client sends a frame through the tunnel of the module with a
// given MAC. The window's tunnel (with its scrambling, log lines and dispatch)
// is one; UdpTunnelSender below is a plain one for clear frames.

#include "pages/operation.h"

#include "readers/udp_options.h"

#include <QByteArray>
#include <QString>

namespace module
{

class TunnelSender
{
public:
    virtual ~TunnelSender() = default;
    // frame: FD reader body checksum, not escaped. The result of the reply of
    // the module addressed (timedOut without one).
    [[nodiscard]] virtual pages::CommandResult sendThroughTunnel(const QByteArray& mac,
                                                                 const QByteArray& frame) = 0;
};

// FD reader Ins P1 P2 P3 data, and the checksum that makes it sum to FF.
[[nodiscard]] QByteArray TunnelFrame(quint8 reader, const pages::CommandBody& body);

// A reply frame (escaped or not) as a command result: data and status when
// its length and checksum hold, a status of 0x90 to 0x9F being success.
[[nodiscard]] pages::CommandResult ResultOfReplyFrame(const QByteArray& frame);

class UdpTunnelSender final : public TunnelSender
{
public:
    UdpTunnelSender(QString broadcast, UdpOptions options = {});
    [[nodiscard]] pages::CommandResult sendThroughTunnel(const QByteArray& mac,
                                                         const QByteArray& frame) override;

private:
    QString broadcast_;
    UdpOptions options_;
};

} // namespace module
