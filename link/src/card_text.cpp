/*
 * Packs text into 6-bit codes and back, and packs a date and time, to the minute, into one 24-bit
 * stamp and back. A stamp that does not decode gives the zero date of ZeroDateTime.
 */
#include "link/card_text.h"

QByteArray PackText6(const QByteArray& text)
{
    QByteArray out;
    quint32 acc = 0;
    int pending = 0;
    for (char ch : text) {
        auto c = static_cast<quint8>(ch);
        // Upper-casing only matters for a-z: every other letter lies above 0x5F
        // in either case and packs as a blank.
        if (c >= 'a' && c <= 'z')
            c = static_cast<quint8>(c - 'a' + 'A');
        // Printable 0x20-0x5F maps to 0-63 and anything else maps to 0, the blank. For example,
        // "AB" gives codes 0x21 and 0x22, which pack as 0x86 and then 0x20, with the last four
        // bits padded with zeros.
        const quint32 v = (c >= 0x20 && c <= 0x5F) ? c - 0x20u : 0u;
        acc = ((acc << 6) | v) & 0xFFFFu; // never more than 13 bits pending
        pending += 6;
        while (pending >= 8) {
            out.append(static_cast<char>((acc >> (pending - 8)) & 0xFF));
            pending -= 8;
        }
    }
    if (pending > 0)
        out.append(static_cast<char>((acc << (8 - pending)) & 0xFF));
    return out;
}

QByteArray UnpackText6(const QByteArray& packed)
{
    QByteArray out;
    quint32 acc = 0;
    int pending = 0;
    for (char ch : packed) {
        acc = ((acc << 8) | static_cast<quint8>(ch)) & 0xFFFFu;
        pending += 8;
        while (pending >= 6) {
            out.append(static_cast<char>(0x20 + ((acc >> (pending - 6)) & 0x3F)));
            pending -= 6;
        }
    }
    // Padding bits can decode as one extra blank. Three characters fill 18 bits, sent as 3 bytes,
    // which unpack to four characters; the fourth comes from the zero padding and is dropped here,
    // as a real trailing blank would be.
    if (out.endsWith(' '))
        out.chop(1);
    return out;
}

QDateTime ZeroDateTime()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

quint32 EncodeDateStamp(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    const int year = d.year();
    // Year code: 2016-2025 give 0-9, 2010-2015 give 10-15, and any other year gives 15, which
    // decodes as 2015. For example, 2017-03-05 14:30 packs code 1, month 3, day 5, hour 14 and
    // minute 30 at bits 20, 16, 11, 6 and 0.
    quint32 code = 15;
    if (year >= 2016 && year <= 2025)
        code = static_cast<quint32>(year - 2016);
    else if (year >= 2010 && year <= 2015)
        code = static_cast<quint32>(year - 2000);
    quint32 stamp = code & 0x0F;
    stamp = stamp * 16 + (static_cast<quint32>(d.month()) & 0x0F);
    stamp = stamp * 32 + (static_cast<quint32>(d.day()) & 0x1F);
    stamp = stamp * 32 + (static_cast<quint32>(t.hour()) & 0x1F);
    stamp = stamp * 64 + (static_cast<quint32>(t.minute()) & 0x3F);
    return stamp;
}

QDateTime DecodeDateStamp(quint32 stamp)
{
    const int minute = static_cast<int>(stamp & 0x3F);
    const int hour = static_cast<int>((stamp >> 6) & 0x1F);
    const int day = static_cast<int>((stamp >> 11) & 0x1F);
    const int month = static_cast<int>((stamp >> 16) & 0x0F);
    const int code = static_cast<int>((stamp >> 20) & 0x0F);
    const int year = code <= 9 ? 2016 + code : 2000 + code;
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59)
        return ZeroDateTime();
    return QDateTime(date, QTime(hour, minute));
}
