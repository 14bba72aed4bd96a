/*
 * Reads the parts of dotted IPv4 texts and uses them to narrow a broadcast address to the local
 * network.
 */
#include "readers/ip_text.h"

namespace
{

// A decimal number kept modulo 256; 255 when the text is not one.
quint8 octetValue(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    // Example: "300" gives 300 & 0xFF = 44; "x" or an empty part gives 255.
    return ok ? static_cast<quint8>(v & 0xFF) : 255;
}

} // namespace

quint8 IPOctet(const QString& text, int n)
{
    // All three dots must be present whatever part is asked for, so "10.0.0" yields 255 even for
    // part 1.
    const qsizetype d1 = text.indexOf(QLatin1Char('.'));
    if (d1 < 0)
        return 255;
    const qsizetype d2 = text.indexOf(QLatin1Char('.'), d1 + 1);
    if (d2 < 0)
        return 255;
    const qsizetype d3 = text.indexOf(QLatin1Char('.'), d2 + 1);
    if (d3 < 0)
        return 255;
    switch (n) {
    case 1:
        return octetValue(text.left(d1));
    case 2:
        return octetValue(text.mid(d1 + 1, d2 - d1 - 1));
    case 3:
        return octetValue(text.mid(d2 + 1, d3 - d2 - 1));
    case 4:
        if (d3 + 1 >= text.size())
            return 255;
        return octetValue(text.mid(d3 + 1, 3));
    default:
        return 255;
    }
}

int CountChar(const QString& text, QChar c)
{
    return static_cast<int>(text.count(c));
}

QString NarrowBroadcast(const QString& broadcast, const QString& localAddress)
{
    if (IPOctet(broadcast, 2) != 255 && IPOctet(broadcast, 3) != 255)
        return broadcast;
    return QString::number(IPOctet(localAddress, 1)) + QLatin1Char('.') +
           QString::number(IPOctet(localAddress, 2)) + QLatin1Char('.') +
           QString::number(IPOctet(localAddress, 3)) + QStringLiteral(".255");
}
