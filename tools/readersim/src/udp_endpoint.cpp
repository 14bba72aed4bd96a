/*
 * Answers UDP datagrams on behalf of a set of networked modules, each tied to a simulated reader
 * and a six-byte MAC. Every datagram starts with three zero bytes and a type byte. A discovery
 * request gets one reply per module. A tunnel request carries a MAC and a frame, which goes to the
 * matching module's engine, and the engine's answer is sent back. Datagrams that fit neither case
 * are recorded in a capped list of reasons instead of answered.
 */
#include "readersim/udp_endpoint.h"

#include "readersim/simulated_reader.h"

#include "link/frame_codec.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace readersim
{

namespace
{

constexpr quint8 kDiscoveryRequest = 0xF6;
constexpr quint8 kDiscoveryReply = 0xF7;
constexpr quint8 kTunnelRequest = 0xF8;
constexpr quint8 kTunnelReply = 0xF9;
constexpr int kDiscoveryReplySize = 30;
constexpr int kMacOffset = 24;

QByteArray header(quint8 type)
{
    return QByteArray(3, '\0') + QByteArray(1, static_cast<char>(type));
}

} // namespace

UdpEndpoint::UdpEndpoint(QObject* parent) : QObject(parent), socket_(new QUdpSocket(this))
{
    connect(socket_, &QUdpSocket::readyRead, this, &UdpEndpoint::readPending);
}

UdpEndpoint::~UdpEndpoint() = default;

bool UdpEndpoint::bind(const QHostAddress& address, quint16 port)
{
    // ShareAddress and the reuse hint let other sockets bind the same port.
    return socket_->bind(address, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
}

quint16 UdpEndpoint::port() const
{
    return socket_->localPort();
}

bool UdpEndpoint::addModule(SimulatedReader* reader, const QByteArray& mac, const QHostAddress& replyFrom)
{
    Module module;
    module.reader = reader;
    // A MAC that is not exactly six bytes falls back to the engine's own.
    module.mac = mac.size() == 6 ? mac : reader->engine().mac();
    // With replyFrom given, the module answers from its own socket bound to that address on a free
    // port. If that bind fails, the module is not added.
    if (!replyFrom.isNull()) {
        module.replySocket = new QUdpSocket(this);
        if (!module.replySocket->bind(replyFrom, 0)) {
            delete module.replySocket;
            return false;
        }
    }
    modules_.append(module);
    return true;
}

void UdpEndpoint::ignore(const QString& why)
{
    // Keeps only the newest 1000 reasons by dropping the oldest.
    constexpr qsizetype kMaxKept = 1000;
    if (ignored_.size() >= kMaxKept)
        ignored_.removeFirst();
    ignored_.append(why);
}

void UdpEndpoint::readPending()
{
    while (socket_->hasPendingDatagrams()) {
        // At most 2048 bytes of each datagram are read.
        const QNetworkDatagram datagram = socket_->receiveDatagram(2048);
        handle(datagram.data(), datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
    }
}

void UdpEndpoint::sendFrom(const Module& module, const QByteArray& datagram, const QHostAddress& to,
                           quint16 toPort)
{
    QUdpSocket* socket = module.replySocket ? module.replySocket : socket_;
    socket->writeDatagram(datagram, to, toPort);
}

void UdpEndpoint::handle(const QByteArray& datagram, const QHostAddress& from, quint16 fromPort)
{
    if (datagram.size() < 4 || datagram.left(3) != QByteArray(3, '\0')) {
        ignore(QStringLiteral("not a module datagram %1").arg(BytesToColonHex(datagram.left(16))));
        return;
    }
    const auto type = static_cast<quint8>(datagram[3]);
    if (type == kDiscoveryRequest) {
        for (const Module& module : modules_) {
            if (!module.reader)
                continue;
            QByteArray reply = header(kDiscoveryReply);
            // A discovery reply is zeros after the header, except the MAC at bytes 24 to 29.
            reply.resize(kDiscoveryReplySize, '\0');
            reply.replace(kMacOffset, 6, module.mac);
            sendFrom(module, reply, from, fromPort);
        }
        return;
    }
    if (type != kTunnelRequest) {
        ignore(QStringLiteral("unknown datagram %1").arg(BytesToColonHex(datagram.left(16))));
        return;
    }
    if (datagram.size() < 10) {
        ignore(QStringLiteral("short tunnel datagram"));
        return;
    }
    // Bytes 4 to 9 pick the module and bytes 10 onward are the frame. Only the first module with
    // that MAC and a reader answers, with kTunnelReply, the same MAC and the engine's bytes. An
    // empty result from the engine means no reply is sent.
    const QByteArray mac = datagram.mid(4, 6);
    for (const Module& module : modules_) {
        if (module.mac != mac || !module.reader)
            continue;
        const QByteArray wire = module.reader->engine().handleDatagramFrame(datagram.mid(10));
        if (!wire.isEmpty())
            sendFrom(module, header(kTunnelReply) + mac + wire, from, fromPort);
        return;
    }
    ignore(QStringLiteral("tunnel for another module %1").arg(BytesToColonHex(mac)));
}

} // namespace readersim
