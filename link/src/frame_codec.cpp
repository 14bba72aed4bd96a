/*
 * Builds and reads escaped frames and converts bytes to and from hex text. BuildFrame writes the
 * start byte, then the body and its FrameChecksum, both escaped by escapeInto; UnescapeFrame
 * undoes the escaping. The hex helpers share hexDigit, which writes upper-case digits, and
 * hexValue, which reads only upper-case ones, so lower-case input must be upper-cased first.
 * CouplerStatusText turns a status byte into a message.
 */
#include "link/frame_codec.h"

namespace
{

char hexDigit(int v)
{
    return static_cast<char>(v < 10 ? '0' + v : 'A' + v - 10);
}

// Value of one character for the hex accumulators: non-digits count 0.
quint32 hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return 0;
}

// Adds one hex digit per character, most significant first. Digits past the eighth push the top
// ones out of 32 bits, and a non-digit adds a zero digit, so "1G" reads as 0x10.
quint32 accumulate(const QString& text)
{
    quint32 acc = 0;
    for (QChar c : text)
        acc = acc * 16 + hexValue(c);
    return acc;
}

} // namespace

quint8 FrameChecksum(const QByteArray& body)
{
    // Bodies of 256 bytes or more: the length counter is one byte wide.
    const qsizetype counted = body.size() % 256;
    const auto* p = reinterpret_cast<const quint8*>(body.constData());
    unsigned s = 0;
    for (qsizetype i = 0; i < counted; ++i)
        s += p[i];
    // The start byte, the counted body bytes and this checksum sum to 0xFF modulo 256. For a
    // 300-byte body, only the first 44 bytes count.
    return static_cast<quint8>(~static_cast<quint8>(kFrameStart + s));
}

namespace
{

// Writes the escaped form of n bytes at out, which has room for 2n; returns
// the end. Without branches: both bytes of a pair are always written, the
// second kept only for an escaped byte.
char* escapeInto(const char* in, qsizetype n, char* out)
{
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<quint8>(in[i]);
        // A byte at or above kFrameEscape is sent as kFrameEscape followed by its distance from
        // kFrameEscape; UnescapeFrame adds that distance back.
        const bool escaped = b >= kFrameEscape;
        out[0] = static_cast<char>(escaped ? kFrameEscape : b);
        out[1] = static_cast<char>(b - kFrameEscape);
        out += 1 + int(escaped);
    }
    return out;
}

} // namespace

QByteArray BuildFrame(const QByteArray& body)
{
    // One allocation: the start byte, then body and checksum escaped.
    const char checksum = static_cast<char>(FrameChecksum(body));
    // Sized for the worst case: the start byte, plus the body and the checksum each escaped to two
    // bytes. truncate then keeps only what escapeInto wrote.
    QByteArray out(1 + 2 * (body.size() + 1), Qt::Uninitialized);
    char* const begin = out.data();
    begin[0] = static_cast<char>(kFrameStart);
    char* end = escapeInto(body.constData(), body.size(), begin + 1);
    end = escapeInto(&checksum, 1, end);
    out.truncate(end - begin);
    return out;
}

QByteArray EscapeFrame(const QByteArray& bytes)
{
    QByteArray out(2 * bytes.size(), Qt::Uninitialized);
    char* const begin = out.data();
    out.truncate(escapeInto(bytes.constData(), bytes.size(), begin) - begin);
    return out;
}

QByteArray UnescapeFrame(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    // Unescaping never makes the data longer, so a buffer of n bytes is enough.
    QByteArray out(n, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const quint8*>(bytes.constData());
    char* const begin = out.data();
    char* o = begin;
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 b = in[i];
        // A lone escape byte at the very end has no partner and is copied as it stands.
        if (b == kFrameEscape && i + 1 < n) {
            *o++ = static_cast<char>(kFrameEscape + in[i + 1]);
            ++i;
        } else {
            *o++ = static_cast<char>(b);
        }
    }
    out.truncate(o - begin);
    return out;
}

QString BytesToHex(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<quint8>(c);
        out.append(QLatin1Char(hexDigit(b >> 4)));
        out.append(QLatin1Char(hexDigit(b & 0x0F)));
    }
    return out;
}

QString BytesToHexSep(const QByteArray& bytes, QChar separator)
{
    QString out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const auto b = static_cast<quint8>(c);
        // The separator comes before every byte, the first included: 0x0A, 0xFF give ":0A:FF", and
        // no bytes give an empty string.
        out.append(separator);
        out.append(QLatin1Char(hexDigit(b >> 4)));
        out.append(QLatin1Char(hexDigit(b & 0x0F)));
    }
    return out;
}

QString BytesToColonHex(const QByteArray& bytes)
{
    return BytesToHexSep(bytes, QLatin1Char(':'));
}

QByteArray ColonHexToBytes(const QString& text)
{
    const QString up = text.toUpper();
    QByteArray out;
    // Each colon starts one byte read from the two characters after it; characters not right after
    // a colon are skipped. So "AB:CD" gives only 0xCD, and ":1:2" gives 0x10, 0x20, because the
    // second colon reads as a zero nibble.
    for (qsizetype i = 0; i < up.size(); ++i) {
        if (up[i] != QLatin1Char(':'))
            continue;
        if (i + 1 >= up.size())
            break; // a colon at the very end stands for nothing
        // ":A" at the end: the lone digit is the high nibble.
        const QChar hi = up[i + 1];
        const QChar lo = i + 2 < up.size() ? up[i + 2] : QLatin1Char('0');
        out.append(static_cast<char>((hexValue(hi) * 16 + hexValue(lo)) & 0xFF));
    }
    return out;
}

QString NormalizeColonHex(const QString& text)
{
    QString digits;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Only upper-case hex digits are kept; lower-case ones are dropped. The rest are grouped
        // in pairs after colons: "01b2" gives ":01:2", "ABC" gives ":AB:C", and no digits give
        // ":".
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F'))
            digits.append(c);
    }
    QString out = QStringLiteral(":");
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && i % 2 == 0)
            out.append(QLatin1Char(':'));
        out.append(digits[i]);
    }
    return out;
}

quint32 HexToInt(const QString& text)
{
    // There is no upper-casing here, so lower-case digits count as zero.
    return accumulate(text);
}

quint8 HexToByte(const QString& text)
{
    // Upper-cased first, and only the low byte is kept: "1ff" gives 0xFF.
    return static_cast<quint8>(accumulate(text.toUpper()) & 0xFF);
}

QString FilterDigits(const QString& text, bool hex)
{
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            out.append(c);
        else if (hex && ((u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f')))
            out.append(c.toUpper());
    }
    return out;
}

QString CouplerStatusText(quint8 status)
{
    switch (status) {
    case 0x51:
        return QStringLiteral("mauvais checksum");
    case 0x52:
        return QStringLiteral("mauvais instruction");
    case 0x61:
        return QStringLiteral("erreur P1P2");
    case 0x62:
        return QStringLiteral("erreur P3");
    case 0x71:
        return QStringLiteral("carte absente");
    case 0x72:
        return QStringLiteral("mauvaise carte");
    case 0x73:
        return QStringLiteral("mauvais init");
    case 0x74:
        return QStringLiteral("erreur PIN");
    case 0x75:
        return QStringLiteral("erreur Eprom");
    case 0x76:
        return QStringLiteral("carte inconnue");
    case 0x77:
        return QStringLiteral("carte non vierge");
    case 0x78:
        return QStringLiteral("bad otp");
    case 0x81:
        return QStringLiteral("erreur protection carte");
    case 0x82:
        return QStringLiteral("commande incomplète");
    case 0x83:
        return QStringLiteral("mauvais checksum carte");
    case 0x84:
        return QStringLiteral("Eprom : not enough time to write");
    case 0x86:
        return QStringLiteral("Erreur coupleur");
    // These statuses have no message and give an empty string. Any code not listed gives "code $"
    // and its two hex digits, so 0x55 gives "code $55".
    case 0x90:
    case 0x91:
    case 0x92:
    case 0x93:
    case 0x9F:
        return QString();
    default:
        return QStringLiteral("code $") + BytesToHex(QByteArray(1, static_cast<char>(status)));
    }
}
