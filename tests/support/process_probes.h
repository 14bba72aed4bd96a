// Small probes shared by the flood and soak tests.
#pragma once

#include <QByteArray>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The number after `key` (e.g. "VmRSS:") in a /proc/self file, 0 when
// unknown.
inline qint64 ProcSelfNumber(const QString& file, const QByteArray& key)
{
    QFile f(QStringLiteral("/proc/self/") + file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// This process's resident memory, in KiB (0 when unknown).
inline qint64 ResidentKb()
{
    return ProcSelfNumber(QStringLiteral("status"), "VmRSS:");
}

// This process's peak resident memory since it started or since the last
// ResetPeakResident(), in KiB (0 when unknown).
inline qint64 PeakResidentKb()
{
    return ProcSelfNumber(QStringLiteral("status"), "VmHWM:");
}

// Bytes this process has read through read() and its kin so far (0 when
// unknown).
inline qint64 BytesRead()
{
    return ProcSelfNumber(QStringLiteral("io"), "rchar:");
}

// Makes the peak resident memory the present one; false where the system
// does not allow it.
inline bool ResetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// How much the peak resident memory grows, in KiB, while work runs.
template <typename Work> qint64 PeakGrowthKb(Work&& work)
{
    ResetPeakResident();
    const qint64 before = ResidentKb();
    work();
    return PeakResidentKb() - before;
}

// 127.0.0.1:port.
inline sockaddr_in LoopbackAddress(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A listening TCP socket on 127.0.0.1:port, or -1.
inline int ListenOnLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in a = LoopbackAddress(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
