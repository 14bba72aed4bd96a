// TCP client link.
#include "link/tcp_link.h"

#include "socket_backlog.h"

#include <algorithm>
#include <cerrno>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace
{

constexpr int kKeepAliveIdleS = 5;
constexpr int kKeepAliveIntervalS = 1;

// The system's error number for a socket error.
int systemError(QAbstractSocket::SocketError e)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
        return ECONNRESET;
    case QAbstractSocket::HostNotFoundError:
        return EHOSTUNREACH;
    case QAbstractSocket::SocketAccessError:
        return EACCES;
    case QAbstractSocket::SocketResourceError:
        return EMFILE;
    case QAbstractSocket::SocketTimeoutError:
        return ETIMEDOUT;
    case QAbstractSocket::NetworkError:
        return ENETUNREACH;
    case QAbstractSocket::AddressInUseError:
        return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return EOPNOTSUPP;
    default:
        return EIO;
    }
}

} // namespace

TcpLink::TcpLink(QObject* parent) : Link(parent)
{
    // What is not handled yet stays with the system, which slows the sender.
    socket_.setReadBufferSize(4 * kReadPiece);
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        applyOptions();
        lastError_ = 0;
        emit stateChanged(State::Open);
    });
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
        // The peer's last piece is handed on; what is left of a flood goes
        // with the link: it must not reach the wait of the next one. Nothing
        // is handed on from a link we closed.
        if (socket_.isOpen() && !dropping_) {
            const QByteArray last = socket_.read(std::min(kReadPiece, socket_.bytesAvailable()));
            countTaken(last.size() + socket_.skip(socket_.bytesAvailable()));
            if (!last.isEmpty())
                emit bytesArrived(last);
        }
        emit stateChanged(State::Closed);
    });
    // Read from the event loop, not inside the socket's signal: a handler
    // that pumps events (the frame pause) may open the next connection on
    // this socket, whose data the socket would not signal while its signal
    // is still running.
    connect(&socket_, &QTcpSocket::readyRead, this, [this] { queuedRead_.post(); });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        lastError_ = systemError(e);
        if (e != QAbstractSocket::RemoteHostClosedError)
            emit failed(e, socket_.errorString());
    });
}

TcpLink::~TcpLink()
{
    QObject::disconnect(&socket_, nullptr, this, nullptr);
}

bool TcpLink::open()
{
    if (socket_.state() != QAbstractSocket::UnconnectedState) {
        dropping_ = true;
        socket_.abort();
    }
    dropping_ = false;
    socket_.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_.connectToHost(address_, port_, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
    emit stateChanged(State::Opening);
    return true;
}

void TcpLink::close()
{
    if (socket_.state() == QAbstractSocket::UnconnectedState)
        return;
    dropping_ = true;
    (void)socket_.skip(socket_.bytesAvailable());
    socket_.disconnectFromHost();
}

qint64 TcpLink::write(const QByteArray& bytes)
{
    if (!isOpen())
        return -1;
    // With nothing queued the bytes go to the system at once: the socket's own
    // write would queue them and turn its write notifier on and off, waking
    // the event loop twice for nothing.
    qint64 sent = 0;
    if (socket_.bytesToWrite() == 0) {
        const auto fd = static_cast<int>(socket_.socketDescriptor());
        ssize_t n = 0;
        do
            n = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        sent = std::max<qint64>(n, 0);
    }
    if (sent == bytes.size())
        return sent;
    // The rest, or a failure, goes the socket's way: it queues, retries and
    // reports errors.
    const qint64 n = socket_.write(bytes.constData() + sent, bytes.size() - sent);
    socket_.flush();
    if (n < 0)
        return sent > 0 ? sent : -1;
    return sent + n;
}

int TcpLink::stateNumber() const
{
    switch (socket_.state()) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return 3;
    case QAbstractSocket::ConnectedState:
        return 5;
    case QAbstractSocket::BoundState:
        return 2;
    case QAbstractSocket::ListeningState:
        return 7;
    default:
        return 8;
    }
}

QByteArray TcpLink::readPiece()
{
    // Asked for no more than is there, the socket hands over a block of its
    // buffer as it is instead of filling a 64 KiB array cut down after.
    const qint64 ready = std::min(kReadPiece, socket_.bytesAvailable());
    QByteArray bytes = ready > 0 ? socket_.read(ready) : QByteArray();
    countTaken(bytes.size());
    if (socket_.bytesAvailable() > 0)
        queuedRead_.post();
    return bytes;
}

void TcpLink::takeArrived()
{
    if (!isOpen())
        return;
    // What the system holds goes into the socket's buffer, then on. The
    // socket's wait is asked only when there is something: one that finds
    // nothing reports a time-out as a socket error.
    if (socket_.bytesAvailable() == 0 && Readable(int(socket_.socketDescriptor())))
        (void)socket_.waitForReadyRead(0);
    if (!isOpen())
        return;
    const QByteArray bytes = readPiece();
    if (!bytes.isEmpty())
        emit bytesArrived(bytes);
}

qint64 TcpLink::heldBytes() const
{
    return isOpen() ? socket_.bytesAvailable() + BytesWaiting(int(socket_.socketDescriptor())) : 0;
}

void TcpLink::readQueued()
{
    if (!isOpen())
        return;
    // A peer gone with a backlog: the link closes now, its bytes unread.
    if (PeerClosedWithBacklog(socket_, kLastWords)) {
        dropping_ = true;
        socket_.abort();
        return;
    }
    const QByteArray bytes = readPiece();
    if (!bytes.isEmpty())
        emit bytesArrived(bytes);
}

void TcpLink::applyOptions()
{
    const qintptr fd = socket_.socketDescriptor();
    if (fd < 0)
        return;
    const int on = 1, idle = kKeepAliveIdleS, intvl = kKeepAliveIntervalS;
    ::setsockopt(int(fd), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &intvl, sizeof intvl);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Linger on with time-out 0: a close drops the connection at once.
    const linger lg{1, 0};
    ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
}
