// Small probes shared by the flood and soak tests.
#pragma once

#include <QByteArray>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>

// This process's resident memory, in KiB (0 when unknown).
inline qint64 ResidentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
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
