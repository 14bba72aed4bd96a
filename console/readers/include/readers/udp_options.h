#pragma once

#include "readers/udp_datagrams.h"

#include <QHostAddress>

// Where the UDP exchanges bind and send, and how long they wait.
struct UdpOptions {
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 bindPort = 0; // any
    quint16 modulePort = kModuleUdpPort;
    int selectTimeoutMs = 1000; // one wait for a datagram ("timeout udp (s)")
    int totalMs = 2000;         // the whole collection, from the send
};
