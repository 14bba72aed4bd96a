#include "platform/small_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

// Opens the file without blocking and checks it on the open file; the
// descriptor when it may be read, else -1 and why not.
int OpenSmallFile(const QString& path, qint64 maxBytes, SmallFileStatus& why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ENOENT || errno == ENOTDIR ? SmallFileStatus::Missing : SmallFileStatus::Unreadable;
        return -1;
    }
    struct stat st {
    };
    why = ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ? SmallFileStatus::NotAFile
          : st.st_size > maxBytes                       ? SmallFileStatus::TooLarge
                                                        : SmallFileStatus::Read;
    if (why == SmallFileStatus::Read)
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

SmallFileStatus CheckSmallFile(const QString& path, qint64 maxBytes)
{
    SmallFileStatus why = SmallFileStatus::Read;
    const int fd = OpenSmallFile(path, maxBytes, why);
    if (fd >= 0)
        ::close(fd);
    return why;
}

QString SmallFileRefusal(SmallFileStatus status, qint64 maxBytes)
{
    switch (status) {
    case SmallFileStatus::Read:
        break;
    case SmallFileStatus::Missing:
        return QStringLiteral("fichier introuvable");
    case SmallFileStatus::Unreadable:
        return QStringLiteral("fichier illisible");
    case SmallFileStatus::NotAFile:
        return QStringLiteral("pas un fichier ordinaire");
    case SmallFileStatus::TooLarge: {
        const QString bound = maxBytes % (1 << 20) == 0   ? QStringLiteral("%1 Mio").arg(maxBytes >> 20)
                              : maxBytes % (1 << 10) == 0 ? QStringLiteral("%1 Kio").arg(maxBytes >> 10)
                                                          : QStringLiteral("%1 octets").arg(maxBytes);
        return QStringLiteral("fichier trop grand (plus de %1)").arg(bound);
    }
    }
    return {};
}

std::optional<QByteArray> ReadSmallFile(const QString& path, qint64 maxBytes, SmallFileStatus* status)
{
    auto fail = [&](SmallFileStatus why) -> std::optional<QByteArray> {
        if (status)
            *status = why;
        return std::nullopt;
    };
    SmallFileStatus why = SmallFileStatus::Read;
    const int fd = OpenSmallFile(path, maxBytes, why);
    if (fd < 0)
        return fail(why);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(SmallFileStatus::Unreadable);
    }
    // One byte more than allowed tells a file that grew meanwhile.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(SmallFileStatus::Unreadable);
    if (bytes.size() > maxBytes)
        return fail(SmallFileStatus::TooLarge);
    if (status)
        *status = SmallFileStatus::Read;
    return bytes;
}

} // namespace platform
