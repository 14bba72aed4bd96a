#pragma once

// Small helpers on dotted IPv4 texts.

#include <QChar>
#include <QString>
#include <QtGlobal>

// Octet n (1..4) of a dotted address text, modulo 256. The first three dots
// must all be there; octet 4 is read from at most 3 characters after the third
// dot. 255 when the text does not allow it (missing dot, not a number, n out of
// range).
[[nodiscard]] quint8 IPOctet(const QString& text, int n);

[[nodiscard]] int CountChar(const QString& text, QChar c);

// A broadcast address computed from the address class (10.255.255.255 for a
// 10.x address) is narrowed to the address's own /24: when octet 2 or 3 of
// broadcast is 255, the result is the first three octets of localAddress
// followed by ".255". Any other broadcast is returned unchanged.
[[nodiscard]] QString NarrowBroadcast(const QString& broadcast, const QString& localAddress);
