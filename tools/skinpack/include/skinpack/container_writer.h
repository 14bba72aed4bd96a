#pragma once
// Writes skin containers and skin files.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace skinpack
{

struct SkinEntry {
    QString name;
    QByteArray bytes;
};

// The container of the entries in the given order, with a zero-filled version
// block. Nothing when the version is unknown or a name is empty, holds a line
// end or cannot be written in the Windows Western code page.
[[nodiscard]] std::optional<QByteArray> WriteContainer(const QList<SkinEntry>& entries,
                                                       qint32 version = 20000);

// The skin file of a container: its size, then its compressed stream.
[[nodiscard]] QByteArray PackSkinFile(const QByteArray& container);

// A name that is safe to write as a file in a folder (no separators, no "."
// or ".." and no leading dot or control characters).
[[nodiscard]] bool IsPlainFileName(const QString& name);

} // namespace skinpack
