#include "platform/safe_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{

FileWrite failedWith(int error)
{
    return {false, qt_error_string(error)};
}

// Writes all of bytes to fd; the errno of the first failure, else 0.
int writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        p += n;
        left -= n;
    }
    return 0;
}

int closeChecked(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

} // namespace

FileWrite SaveFileSafely(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return failedWith(ENOENT);
    // A link is followed: the file it names is the one replaced.
    const QFileInfo info(path);
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
    const QByteArray name = QFile::encodeName(target);
    struct stat old = {};
    const bool exists = ::stat(name.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return failedWith(EISDIR);
    // A read-only file stays as it is, although its folder would let a new
    // file take its name.
    if (exists && ::access(name.constData(), W_OK) != 0)
        return failedWith(errno);

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary = name + ".save-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return failedWith(errno);
    }
    if (fd < 0)
        return failedWith(EEXIST);

    int error = exists && ::fchmod(fd, old.st_mode & 07777) != 0 ? errno : 0;
    if (error == 0)
        error = writeAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    const int closed = closeChecked(fd);
    if (error == 0)
        error = closed;
    if (error == 0 && ::rename(temporary.constData(), name.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return failedWith(error);
    }
    return {true, {}};
}

FileWrite AppendToFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return failedWith(errno);
    struct stat before = {};
    int error = ::fstat(fd, &before) == 0 ? 0 : errno;
    if (error == 0) {
        error = writeAll(fd, bytes);
        // What went in of a failed append comes out again.
        if (error != 0)
            (void)::ftruncate(fd, before.st_size);
    }
    const int closed = closeChecked(fd);
    if (error == 0)
        error = closed;
    return error == 0 ? FileWrite{true, {}} : failedWith(error);
}

} // namespace platform
