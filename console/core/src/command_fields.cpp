/*
 * Turns the typed command fields into a frame body, decides whether that body travels scrambled,
 * and refuses data long enough to wrap a scrambled frame's length byte. AutoAdjust keeps a running
 * maximum of round trips and derives the two inter-frame delays from it on each call.
 */
#include "console/command_fields.h"

#include "link/frame_codec.h"

std::optional<quint8> DecimalByte(const QString& text)
{
    const QString digits = FilterDigits(text, false);
    if (digits.isEmpty())
        return std::nullopt;
    // Modulo 256 digit by digit: any length of text is fine.
    unsigned v = 0;
    for (QChar c : digits)
        v = (v * 10 + static_cast<unsigned>(c.unicode() - '0')) % 256;
    return static_cast<quint8>(v);
}

std::optional<QByteArray> BuildCommandBody(const QString& ins, const QString& p1, const QString& p2,
                                           const QString& p3, const QString& dataText, bool noData)
{
    const auto p3Byte = DecimalByte(p3);
    if (!p3Byte)
        return std::nullopt;
    QByteArray body;
    // Ins is converted as typed, while P1 and P2 are first filtered to hex digits.
    body.append(static_cast<char>(HexToByte(ins)));
    body.append(static_cast<char>(HexToByte(FilterDigits(p1, true))));
    body.append(static_cast<char>(HexToByte(FilterDigits(p2, true))));
    body.append(static_cast<char>(*p3Byte));
    if (!noData)
        body.append(ColonHexToBytes(dataText));
    return body;
}

bool ShouldScramble(bool resynchroAuto, const QByteArray& body, const QString& insText)
{
    if (!resynchroAuto)
        return false;
    // body[3] is P3.
    return (body.size() > 3 && body[3] != 0) || insText == QLatin1String("E0");
}

bool ScrambledDataWraps(qsizetype dataBytes)
{
    // The data is rounded up to even: 249 bytes make 250 and wrap, while 248 stay 248 and do not.
    return dataBytes + dataBytes % 2 >= kScrambledPayloadLimit;
}

bool ScrambledLengthWraps(const QByteArray& body)
{
    // The data is everything after the four header bytes.
    return body.size() > 4 && (static_cast<quint8>(body[0]) & 0x80) != 0 &&
           ScrambledDataWraps(body.size() - 4);
}

QString ScrambledTooLongLine(qsizetype dataBytes)
{
    return QStringLiteral("-commande refusée: ") + QString::number(dataBytes) +
           QStringLiteral(" octets de données, trop pour une trame chiffrée");
}

AutoAdjust::Result AutoAdjust::add(qint64 elapsed)
{
    // Round trips at or above the limit leave the maximum unchanged, but the delays are still
    // reported.
    if (elapsed < kAutoAdjustLimitMs) {
        // A shorter round trip under 0.8 x max (in exact integers) lets the
        // maximum decay; any other takes its place.
        if (elapsed <= max_ && 4 * max_ > 5 * elapsed)
            max_ = max_ * 4 / 5;
        else
            max_ = elapsed;
    }
    Result r;
    r.max = max_;
    // For example, max 900 gives wait2 25 and wait3 45.
    r.wait2 = max_ * 25 / 900;
    r.wait3 = max_ * 20 / 900 + 25;
    r.line =
        QStringLiteral("Chrono:%1;max:%2;wait2:%3;wait3:%4").arg(elapsed).arg(max_).arg(r.wait2).arg(r.wait3);
    return r;
}
