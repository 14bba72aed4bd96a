// Files of the kinds a reader of outside files refuses unread: a pipe, a
// folder, a link to a device, a 2 GB file (sparse: no disk taken).
#pragma once

#include "fifo_writer.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <memory>

#include <sys/stat.h>

enum class OddKind { Pipe, Folder, Device, Huge };

struct OddFile {
    const char* name;
    OddKind kind;
};

inline constexpr OddFile kOddFiles[] = {
    {"a pipe", OddKind::Pipe},
    {"a folder", OddKind::Folder},
    {"a link to /dev/zero", OddKind::Device},
    {"2 GB", OddKind::Huge},
};

// Puts a file of the kind at `path` (what was there goes). For a pipe, the
// writer that tells a read waiting on it; else none. False in `made` when
// the file could not be made.
inline std::unique_ptr<FifoWriter> MakeOddFile(OddKind kind, const QString& path, bool& made)
{
    QFile::remove(path);
    QDir().rmdir(path);
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case OddKind::Pipe:
        made = ::mkfifo(name.constData(), 0600) == 0;
        return made ? std::make_unique<FifoWriter>(path) : nullptr;
    case OddKind::Folder:
        made = QDir().mkdir(path);
        return nullptr;
    case OddKind::Device:
        made = QFile::link(QStringLiteral("/dev/zero"), path);
        return nullptr;
    case OddKind::Huge: {
        QFile big(path);
        made = big.open(QIODevice::WriteOnly) && big.write("Wait;Ins\n") > 0 && big.resize(qint64(2) << 30);
        return nullptr;
    }
    }
    made = false;
    return nullptr;
}

// The reason the console gives for a file of the kind, `bound` the largest
// it reads ("1 Mio").
inline QString OddFileReason(OddKind kind, const QString& bound)
{
    return kind == OddKind::Huge ? QStringLiteral("fichier trop grand (plus de ") + bound + QLatin1Char(')')
                                 : QStringLiteral("pas un fichier ordinaire");
}
