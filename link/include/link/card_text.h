#pragma once

// Client-card encodings: six-bit text and the 24-bit date stamp.

#include <QByteArray>
#include <QDateTime>

// Characters 0x20-0x5F as six bits each, most significant bit first. Text is
// upper-cased first; any other character packs as a blank.
[[nodiscard]] QByteArray PackText6(const QByteArray& text);
// Leftover bits are dropped; one trailing blank is removed.
[[nodiscard]] QByteArray UnpackText6(const QByteArray& packed);

// year code (4) | month (4) | day (5) | hour (5) | minute (6)
// Years 2016-2025 -> 0-9, 2010-2015 -> 10-15, others -> 15.
[[nodiscard]] quint32 EncodeDateStamp(const QDateTime& when);
// Invalid fields give the zero date-time (1899-12-30 00:00).
[[nodiscard]] QDateTime DecodeDateStamp(quint32 stamp);
[[nodiscard]] QDateTime ZeroDateTime();
