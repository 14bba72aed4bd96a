/*
 * Lays a command out as INS P1 P2 P3 followed by its data, and wraps one command inside another
 * for the linked antenna.
 */
#include "pages/command_body.h"

#include "link/frame_codec.h"

namespace pages
{

QByteArray CommandBody::bytes() const
{
    QByteArray out;
    out.append(static_cast<char>(ins));
    out.append(static_cast<char>(p1));
    out.append(static_cast<char>(p2));
    out.append(static_cast<char>(p3));
    out.append(data);
    return out;
}

QString CommandBody::dataText() const
{
    return BytesToColonHex(data);
}

// The whole inner command becomes the data of an 0xA6: 15 00 00 00 gives A6 with P3 = 4, sent to
// the inner command's reader.
CommandBody ForwardToAntenna(const CommandBody& inner)
{
    CommandBody out;
    out.ins = 0xA6;
    out.data = inner.bytes();
    out.p3 = static_cast<quint8>(out.data.size());
    out.reader = inner.reader;
    return out;
}

} // namespace pages
