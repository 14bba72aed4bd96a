#pragma once

#include "pages/log_lines.h"

#include <QString>

namespace pages
{

// What the connected reader said of itself (signed 16-bit in the window).
enum class ReaderType : qint16 {
    BootOrUnknown = -1,   // boot loader, or a text that named no known reader
    Mini = 0,             // mini reader, also "mini ftdi"
    Big = 1,              // big reader
    BigLinkedAntenna = 2, // big reader with a linked active antenna
    ActiveAntenna = 3,    // active antenna
    AutonomousMini = 4,   // autonomous mini reader
};

// The version state of the main window.
struct ReaderVersion {
    QString versionText;
    qint32 versionNumber = 0;
    qint32 antennaVersion = 0;
    ReaderType readerType = ReaderType::Mini; // as the window is created

    friend bool operator==(const ReaderVersion&, const ReaderVersion&) = default;
};

// The decimal digits of a text read as one number ("5.62 reader v" -> 562);
// 500 when the text has no digit, 0 when it is empty. A number too long for
// 32 bits stops at the largest one.
[[nodiscard]] qint32 VersionDigits(const QString& text);

// The text contains "boot", in any case.
[[nodiscard]] bool IsBootLoaderVersion(const QString& versionText);

struct VersionUpdate {
    ReaderVersion version;
    LogLines lines; // the "Type: ..." and "-Build:..." debug lines
};

// Version and type from a new text (SetReaderVersion without the window part):
// the text is trimmed; while the text held before contains "boot" the new one
// is kept between square brackets and the type stays; an empty text gives
// "(inconnu)" and 0; otherwise the first known word decides the type, and a
// text with none keeps the type and is marked " (non identifié)".
[[nodiscard]] VersionUpdate SetReaderVersion(const ReaderVersion& previous, const QString& text);

} // namespace pages
