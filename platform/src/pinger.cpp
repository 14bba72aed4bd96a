/*
 * Sends one ICMP echo request to an IPv4 address and waits for the matching reply. It tries an
 * unprivileged datagram ICMP socket first and falls back to a raw socket, which also delivers IP
 * headers. ping returns nullopt when the address does not parse, no socket can be made or the send
 * fails; it returns 0 on time-out and 1 when a matching echo reply arrives. A process-wide atomic
 * counter gives each request its own sequence number.
 */
#include "platform/pinger.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform
{

namespace
{

// This is the Internet checksum: big-endian 16-bit words are summed, a trailing odd byte is padded
// with zero, carries are folded back in, and the sum is inverted. For the header bytes 08 00 00 00
// the sum is 0x0800 and the result 0xF7FF.
quint16 icmpChecksum(const unsigned char* p, std::size_t n)
{
    quint32 sum = 0;
    for (std::size_t i = 0; i + 1 < n; i += 2)
        sum += static_cast<quint32>(p[i] << 8 | p[i + 1]);
    if (n & 1)
        sum += static_cast<quint32>(p[n - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<quint16>(~sum);
}

// Closes the descriptor on every way out.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Shared by all calls on every thread; it wraps from 65535 to 0.
std::atomic<quint16> nextSequence{1};

} // namespace

std::optional<int> IcmpPinger::ping(const QString& address, int timeoutMs, int dataBytes)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &to.sin_addr) != 1)
        return std::nullopt;

    Fd s;
    bool raw = false;
    s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (s.fd < 0) {
        s.fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw = true;
    }
    if (s.fd < 0)
        return std::nullopt;
    const int ttl = 64;
    ::setsockopt(s.fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);

    // The id is the process id cut to 16 bits. It goes into bytes 4 and 5 in network order, with
    // the sequence in 6 and 7.
    const quint16 id = static_cast<quint16>(::getpid());
    const quint16 seq = nextSequence++;
    // Negative dataBytes count as zero. Payload byte i holds i modulo 256, and the checksum field
    // is still zero while the sum is taken.
    std::vector<unsigned char> pkt(8 + static_cast<std::size_t>(qMax(0, dataBytes)), 0);
    pkt[0] = ICMP_ECHO;
    pkt[4] = static_cast<unsigned char>(id >> 8);
    pkt[5] = static_cast<unsigned char>(id);
    pkt[6] = static_cast<unsigned char>(seq >> 8);
    pkt[7] = static_cast<unsigned char>(seq);
    for (std::size_t i = 8; i < pkt.size(); ++i)
        pkt[i] = static_cast<unsigned char>(i);
    const quint16 ck = icmpChecksum(pkt.data(), pkt.size());
    pkt[2] = static_cast<unsigned char>(ck >> 8);
    pkt[3] = static_cast<unsigned char>(ck);

    if (::sendto(s.fd, pkt.data(), pkt.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
        return std::nullopt;

    QElapsedTimer t;
    t.start();
    unsigned char buf[1500];
    while (true) {
        // The time left is recomputed on each pass, so packets from other hosts or for other
        // requests do not extend the overall time-out.
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0)
            return 0;
        pollfd p{s.fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        // A signal interrupting poll retries with the time left; any other error, or expiry,
        // counts as no reply.
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return 0;
        sockaddr_in from{};
        socklen_t fl = sizeof from;
        const ssize_t n = ::recvfrom(s.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
        if (n <= 0 || from.sin_addr.s_addr != to.sin_addr.s_addr)
            continue;
        const unsigned char* icmp = buf;
        ssize_t len = n;
        if (raw) { // raw sockets hand over the IP header too
            // IHL counts 32-bit words, so a 5-word header moves the ICMP start 20 bytes in.
            const int ihl = (buf[0] & 0x0F) * 4;
            icmp += ihl;
            len -= ihl;
        }
        if (len < 8 || icmp[0] != ICMP_ECHOREPLY)
            continue;
        const quint16 rseq = static_cast<quint16>(icmp[6] << 8 | icmp[7]);
        // The kernel rewrites the id of datagram sockets; only the sequence is ours.
        const quint16 rid = static_cast<quint16>(icmp[4] << 8 | icmp[5]);
        // Raw sockets also see replies meant for other processes, so there the id must match as
        // well.
        if (rseq == seq && (!raw || rid == id))
            return 1;
    }
}

} // namespace platform
