#pragma once

// What the small tools write: paths from the command line stay the bytes they
// were given as, so a name that is not valid UTF-8 is written under that very
// name; each file replaces the old one only once all of it is written.

#include "platform/safe_file.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

// Writes the image as PNG to path; false, with why on stderr, when it could not.
inline bool SavePng(const char* tool, const QImage& image, const QByteArray& path)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s: PNG encoding failed\n", tool, path.constData());
        return false;
    }
    const platform::FileWrite saved = platform::SaveLocalFileSafely(path, png);
    if (!saved)
        std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, path.constData(), qPrintable(saved.error));
    return saved.ok;
}

// mkdir -p on the path's own bytes; true when the path is a folder at the end.
inline bool MakeFolders(const QByteArray& path)
{
    for (qsizetype slash = path.indexOf('/', 1); !path.isEmpty(); slash = path.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? path : path.left(slash);
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            break;
    }
    struct stat st = {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// folder/name, bytes as they are.
inline QByteArray JoinedPath(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}
