#pragma once

// A folder whose disk is full on demand. Under scripts/small-fs-run it lies on
// a small tmpfs of the test's own (ORVAN_SMALL_FS) and fill() writes a filler
// file until the disk refuses more; where that mount is missing, fill() sets
// the process's file-size limit to 0 instead, so every write that would grow
// a file fails as on a full disk. free() undoes either.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

class FullDisk
{
public:
    FullDisk()
    {
        const QByteArray small = qgetenv("ORVAN_SMALL_FS");
        if (!small.isEmpty()) {
            tmpfs_ = true;
            folder_ = QFile::decodeName(small) + QStringLiteral("/disk%1").arg(counter()++);
            QDir().mkpath(folder_);
        } else {
            folder_ = temporary_.path();
        }
    }
    ~FullDisk()
    {
        free();
        if (tmpfs_)
            QDir(folder_).removeRecursively();
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    [[nodiscard]] QString folder() const { return folder_; }
    [[nodiscard]] QString path(const QString& name) const { return folder_ + QLatin1Char('/') + name; }
    [[nodiscard]] bool onTmpfs() const { return tmpfs_; }

    void fill()
    {
        if (full_)
            return;
        full_ = true;
        if (tmpfs_) {
            const int fd = ::open(QFile::encodeName(path(QStringLiteral(".filler"))).constData(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            const QByteArray block(4096, 'f');
            while (fd >= 0 && ::write(fd, block.constData(), block.size()) > 0) {
            }
            // The last page may still take a few bytes.
            while (fd >= 0 && ::write(fd, "f", 1) > 0) {
            }
            if (fd >= 0)
                ::close(fd);
            return;
        }
        ::getrlimit(RLIMIT_FSIZE, &limit_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = limit_;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }

    void free()
    {
        if (!full_)
            return;
        full_ = false;
        if (tmpfs_) {
            QFile::remove(path(QStringLiteral(".filler")));
            return;
        }
        ::setrlimit(RLIMIT_FSIZE, &limit_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }

    QTemporaryDir temporary_;
    QString folder_;
    bool tmpfs_ = false;
    bool full_ = false;
    rlimit limit_ = {};
    void (*previous_)(int) = SIG_DFL;
};
