/*
 * Provides two reversible byte transforms. The first is a keyed stream XOR whose 16-bit key is
 * advanced after every byte. The second is a text form that packs each three bytes into four
 * printable characters behind a decimal length prefix. Each encoder has a matching decoder, and a
 * keyed pair must be given the same starting key.
 */
#include "controls/ctl_crypt.h"

namespace ctl
{

namespace
{

constexpr quint32 kMultiplier = 79220;
constexpr quint32 kIncrement = 45688;

// Advances the 16-bit key from the current key and an encoded byte. The arithmetic runs in 32 bits
// and the result is truncated to 16.
quint16 nextKey(quint16 k, quint8 c)
{
    return static_cast<quint16>((static_cast<quint32>(k) + c) * kMultiplier + kIncrement);
}

} // namespace

QByteArray EncodeWithKey(const QByteArray& data, quint16 key)
{
    QByteArray out(data.size(), Qt::Uninitialized);
    quint16 k = key;
    for (qsizetype i = 0; i < data.size(); ++i) {
        // Each byte is XORed with the key's high byte, and the key is advanced with the encoded
        // byte. That lets DecodeWithKey rebuild the same key sequence from the input it receives.
        const auto c = static_cast<quint8>(static_cast<quint8>(data[i]) ^ (k >> 8));
        out[i] = static_cast<char>(c);
        k = nextKey(k, c);
    }
    return out;
}

QByteArray DecodeWithKey(const QByteArray& data, quint16 key)
{
    QByteArray out(data.size(), Qt::Uninitialized);
    quint16 k = key;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto c = static_cast<quint8>(data[i]);
        out[i] = static_cast<char>(c ^ (k >> 8));
        // As in encoding, the key advances with the encoded byte (the input here), never with the
        // decoded one.
        k = nextKey(k, c);
    }
    return out;
}

QByteArray EncodeSixBitText(const QByteArray& data)
{
    QByteArray padded = data;
    // Empty input still yields one group; the "0:" prefix makes the decoder drop it.
    if (padded.isEmpty())
        padded = QByteArray("  \0", 3);
    while (padded.size() % 3 != 0)
        padded.append(' ');
    QByteArray out = QByteArray::number(data.size()) + ':';
    out.reserve(out.size() + padded.size() / 3 * 4);
    for (qsizetype i = 0; i < padded.size(); i += 3) {
        const quint32 v = static_cast<quint32>(static_cast<quint8>(padded[i])) << 16 |
                          static_cast<quint32>(static_cast<quint8>(padded[i + 1])) << 8 |
                          static_cast<quint8>(padded[i + 2]);
        // Each 24-bit group becomes four characters of 48 plus six bits, high bits first. Example:
        // "A" pads to hex 41 20 20, so v = 4268064, which gives digits 16, 18, 0 and 32 and the
        // text "1:@B0P".
        for (int shift = 18; shift >= 0; shift -= 6)
            out.append(static_cast<char>(48 + ((v >> shift) & 0x3F)));
    }
    return out;
}

std::optional<QByteArray> DecodeSixBitText(const QByteArray& text)
{
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    bool ok = false;
    // The prefix holds the original length. Trailing characters that do not make a full group are
    // ignored, and out.left(n) drops the padding bytes, so "1:@B0P" decodes back to "A".
    const int n = text.left(colon).trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    QByteArray out;
    const qsizetype groups = (text.size() - colon - 1) / 4;
    out.reserve(groups * 3);
    for (qsizetype g = 0; g < groups; ++g) {
        const char* c = text.constData() + colon + 1 + g * 4;
        auto digit = [](char ch) { return static_cast<quint32>(static_cast<quint8>(ch)) - 48u; };
        const quint32 v = digit(c[0]) * 262144u + digit(c[1]) * 4096u + digit(c[2]) * 64u + digit(c[3]);
        out.append(static_cast<char>((v >> 16) & 0xFF));
        out.append(static_cast<char>((v >> 8) & 0xFF));
        out.append(static_cast<char>(v & 0xFF));
    }
    if (n < 0)
        return QByteArray();
    return out.left(n);
}

} // namespace ctl
