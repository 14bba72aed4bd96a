#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFile;

namespace platform
{

// Why a small file was not read.
enum class SmallFileStatus { Read, Missing, Unreadable, TooLarge, NotAFile };

// Reads a file of at most maxBytes, never more: opened without blocking and
// checked on the open file, so a pipe or a device put in its place is never
// read (nor waited for) and a huge file is refused before any byte of it is.
// No value, and status set, when the file is missing, unreadable, larger or
// not a regular file.
[[nodiscard]] std::optional<QByteArray> ReadSmallFile(const QString& path, qint64 maxBytes,
                                                      SmallFileStatus* status = nullptr);

// The same for a path given as the system's bytes (a command-line word), kept
// as they are: a name that is not valid UTF-8 still reaches its file.
[[nodiscard]] std::optional<QByteArray> ReadSmallLocalFile(const QByteArray& localPath, qint64 maxBytes,
                                                           SmallFileStatus* status = nullptr);

// Opens the file into `file` for reading in place, with the same checks:
// Read when it is open, a regular file of at most maxBytes as opened.
[[nodiscard]] SmallFileStatus OpenSmallFile(const QString& path, qint64 maxBytes, QFile& file);

// What ReadSmallFile would say of the file now, without reading a byte of it
// (opened without blocking and checked on the open file). Read when it would
// be read.
[[nodiscard]] SmallFileStatus CheckSmallFile(const QString& path, qint64 maxBytes);

// Why a file was refused, for a message: "fichier introuvable", "fichier
// illisible", "pas un fichier ordinaire" or "fichier trop grand (plus de N
// Mio)", maxBytes in MiB (in KiB, "Kio", or bytes, "octets", when smaller);
// empty for Read.
[[nodiscard]] QString SmallFileRefusal(SmallFileStatus status, qint64 maxBytes);

} // namespace platform
