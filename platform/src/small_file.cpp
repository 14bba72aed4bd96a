#include "platform/small_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

std::optional<QByteArray> ReadSmallFile(const QString& path, qint64 maxBytes, SmallFileStatus* status)
{
    auto fail = [&](SmallFileStatus why) -> std::optional<QByteArray> {
        if (status)
            *status = why;
        return std::nullopt;
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(errno == ENOENT || errno == ENOTDIR ? SmallFileStatus::Missing
                                                        : SmallFileStatus::Unreadable);
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(SmallFileStatus::NotAFile);
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return fail(SmallFileStatus::TooLarge);
    }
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
