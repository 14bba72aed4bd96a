#pragma once

#include <QByteArray>
#include <QString>

namespace platform
{

// What a file write came to: ok, or why it failed (the system's error number
// and its reason in French, for the user).
struct FileWrite {
    bool ok = false;
    QString error;
    int code = 0;
    explicit operator bool() const { return ok; }
};

// The reason, in French, of a system error number met while writing a file
// ("disque plein", "accès refusé", ...).
[[nodiscard]] QString FileErrorReason(int code);

// "Impossible d'enregistrer le fichier "<path>" : <reason>".
[[nodiscard]] QString SaveFailedText(const QString& path, const FileWrite& write);

// Replaces path with bytes, or leaves it as it was. The bytes go to a new file
// beside it ("<name>.save-XXXXXXXX", locked while it is written), every write
// and the sync to disk checked, and only then take its name; a full disk, a
// read-only file or folder, or any other failure leaves the old file whole and
// removes the new one. What a save of the same file killed midway left beside
// it (unlocked, and the user's own) is removed first.
[[nodiscard]] FileWrite SaveFileSafely(const QString& path, const QByteArray& bytes);
// The same for a path given as the system's bytes (a command-line word), kept
// as they are: a name that is not valid UTF-8 is written under that name.
[[nodiscard]] FileWrite SaveLocalFileSafely(const QByteArray& localPath, const QByteArray& bytes);

// Makes the folder path and those above it that are missing (path itself
// open to its owner only), or says why it could not: a part that is a file
// ("chemin invalide, ..."), a read-only disk, no room for a new folder, ...
// Ok when the folder is there.
[[nodiscard]] FileWrite MakeFolder(const QString& path);

// Adds bytes at the end of the existing file path, each write checked; on a
// failure the file is cut back to its former length, so no part is left.
[[nodiscard]] FileWrite AppendToFile(const QString& path, const QByteArray& bytes);

} // namespace platform
