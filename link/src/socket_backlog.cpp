/*
 * Answers three questions about a descriptor without blocking, each by a poll with zero time-out
 * or a FIONREAD ioctl: a peer hang-up with a backlog, the bytes waiting, and readability.
 */
#include "socket_backlog.h"

#include <poll.h>
#include <sys/ioctl.h>

bool PeerClosedWithBacklog(const QAbstractSocket& socket, qint64 most)
{
    const auto fd = static_cast<int>(socket.socketDescriptor());
    if (fd < 0 || socket.state() != QAbstractSocket::ConnectedState)
        return false;
    // The peer's end is known at once, before the bytes that precede it.
    pollfd p{fd, POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0 || (p.revents & (POLLRDHUP | POLLHUP)) == 0)
        return false;
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0)
        waiting = 0;
    // Example: with most 64, 40 bytes in the socket and 30 in the system make 70, which counts as
    // a backlog.
    return socket.bytesAvailable() + waiting > most;
}

qint64 BytesWaiting(int fd)
{
    int waiting = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

bool Readable(int fd)
{
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}
