#pragma once

// Reader frames: checksum, escaping, hex text forms, status texts.
//
// Command frame (unescaped):  FD reader Ins P1 P2 P3 data... checksum
// Reply frame (unescaped):    FD reader Ins n data(n) status checksum   (n + 6 bytes)
// All bytes of an unescaped frame add up to 0xFF modulo 256. On the wire every
// byte after the start byte that is 0xFA or above travels as FA, b - FA.

#include <QByteArray>
#include <QString>

inline constexpr quint8 kFrameStart = 0xFD;
inline constexpr quint8 kFrameEscape = 0xFA;

// Checksum of a body (reader number through the last field): (2 - sum) mod 256.
// A body of 256 bytes or more sums only its first (length mod 256) bytes.
[[nodiscard]] quint8 FrameChecksum(const QByteArray& body);
// FD + EscapeFrame(body + checksum).
[[nodiscard]] QByteArray BuildFrame(const QByteArray& body);
[[nodiscard]] QByteArray EscapeFrame(const QByteArray& bytes);
// FA k becomes FA + k; a trailing lone FA stays. Applied to whole buffers,
// start byte included.
[[nodiscard]] QByteArray UnescapeFrame(const QByteArray& bytes);

// FD 01 15 -> "FD0115"
[[nodiscard]] QString BytesToHex(const QByteArray& bytes);
// FD 01 15, ' ' -> " FD 01 15"
[[nodiscard]] QString BytesToHexSep(const QByteArray& bytes, QChar separator);
// FD 01 15 -> ":FD:01:15"; empty in, empty out.
[[nodiscard]] QString BytesToColonHex(const QByteArray& bytes);
// The two characters after each colon give a byte (upper-cased first); the
// rest is skipped. A colon as the very last character is ignored.
[[nodiscard]] QByteArray ColonHexToBytes(const QString& text);
// Keeps 0-9 and A-F only and cuts them into colon pairs: "01AB" -> ":01:AB".
[[nodiscard]] QString NormalizeColonHex(const QString& text);
// Accumulates hex digits; any other character counts as 0 and still shifts.
// No upper-casing; 32 bits, no overflow check.
[[nodiscard]] quint32 HexToInt(const QString& text);
// Upper-cases, accumulates, keeps the low byte: "123" -> 0x23, "" -> 0.
[[nodiscard]] quint8 HexToByte(const QString& text);
// Keeps digits (and with hex, A-F/a-f upper-cased).
[[nodiscard]] QString FilterDigits(const QString& text, bool hex);
// French text of a coupler status; empty for 0x90-0x93 and 0x9F.
[[nodiscard]] QString CouplerStatusText(quint8 status);
