/*
 * Opens and reads files only when they are regular files within a byte bound, and reports why not
 * as a SmallFileStatus. openLocal makes every check on one descriptor and then hands that
 * descriptor to a QFile, so the file checked is the file read. The public calls encode a QString
 * path and go through openLocal. ReadSmallLocalFile also catches a file that grew past the bound
 * after it was opened. SmallFileRefusal turns a status into a French message.
 */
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

SmallFileStatus openLocal(const QByteArray& localPath, qint64 maxBytes, QFile& file)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; S_ISREG below then refuses
    // it.
    const int fd = ::open(localPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? SmallFileStatus::Missing : SmallFileStatus::Unreadable;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return SmallFileStatus::NotAFile;
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return SmallFileStatus::TooLarge;
    }
    // With AutoCloseHandle the QFile owns the descriptor once opened; only a failed open leaves it
    // for this code to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return SmallFileStatus::Unreadable;
    }
    return SmallFileStatus::Read;
}

} // namespace

SmallFileStatus OpenSmallFile(const QString& path, qint64 maxBytes, QFile& file)
{
    return openLocal(QFile::encodeName(path), maxBytes, file);
}

SmallFileStatus CheckSmallFile(const QString& path, qint64 maxBytes)
{
    QFile file;
    return OpenSmallFile(path, maxBytes, file);
}

std::optional<QByteArray> ReadSmallFile(const QString& path, qint64 maxBytes, SmallFileStatus* status)
{
    return ReadSmallLocalFile(QFile::encodeName(path), maxBytes, status);
}

std::optional<QByteArray> ReadSmallLocalFile(const QByteArray& localPath, qint64 maxBytes,
                                             SmallFileStatus* status)
{
    auto fail = [&](SmallFileStatus why) -> std::optional<QByteArray> {
        if (status)
            *status = why;
        return std::nullopt;
    };
    QFile file;
    const SmallFileStatus opened = openLocal(localPath, maxBytes, file);
    if (opened != SmallFileStatus::Read)
        return fail(opened);
    // As much as the file held when opened, then one byte more than allowed
    // tells a file that grew meanwhile; nothing is taken for the bound alone.
    const qint64 held = qMin(file.size(), maxBytes);
    // Example with maxBytes 100 and 40 bytes at open: reading 41 returns 40 when unchanged; 41
    // bytes means growth, so up to 60 more are read and 101 bytes give TooLarge.
    QByteArray bytes = file.read(held + 1);
    if (bytes.size() > held && bytes.size() <= maxBytes && file.error() == QFileDevice::NoError)
        bytes += file.read(maxBytes + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError)
        return fail(SmallFileStatus::Unreadable);
    if (bytes.size() > maxBytes)
        return fail(SmallFileStatus::TooLarge);
    if (status)
        *status = SmallFileStatus::Read;
    return bytes;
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
    case SmallFileStatus::TooLarge:
        // Shifts round down: a bound of 1536 Kio reads "plus de 1 Mio".
        if (maxBytes >= 1024 * 1024)
            return QStringLiteral("fichier trop grand (plus de %1 Mio)").arg(maxBytes >> 20);
        if (maxBytes >= 1024)
            return QStringLiteral("fichier trop grand (plus de %1 Kio)").arg(maxBytes >> 10);
        return QStringLiteral("fichier trop grand (plus de %1 octets)").arg(maxBytes);
    }
    // Read is not a refusal and gets an empty string.
    return {};
}

} // namespace platform
