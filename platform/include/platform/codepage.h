#pragma once

#include <QByteArray>
#include <QString>

namespace platform
{

// Conversions between the readers' byte strings (Windows Western code page,
// Windows-1252) and Qt text. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, undefined in
// that code page, map to the control characters of the same value and back, so a
// round trip never loses a byte.
[[nodiscard]] QString fromWin1252(const QByteArray& bytes);
// Characters the code page cannot hold become '?'.
[[nodiscard]] QByteArray toWin1252(const QString& text);

} // namespace platform
