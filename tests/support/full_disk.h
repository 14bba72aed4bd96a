#pragma once

// A folder whose disk is full on demand. Under scripts/small-fs-run it lies on
// a small tmpfs of the test's own (ORVAN_SMALL_FS) and fill() writes a filler
// file until the disk refuses more; where that mount is missing, fill() sets
// the process's file-size limit to 0 instead, so every write that would grow
// a file fails as on a full disk. free() undoes either.
//
// makeReadOnly() makes the folder refuse new files: on the test's own tmpfs
// (as root, in its private mount namespace) it is mounted again read-only;
// elsewhere its permissions are taken away, which binds all but root.
// exhaustInodes() leaves the folder room for bytes but none for a new file
// or folder: a tmpfs of a few inodes mounted on it (on the test's own tmpfs
// only), all of them taken. free() undoes them.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

    // What a failed save says of a disk fill() made full.
    [[nodiscard]] QString fullReason() const
    {
        return tmpfs_ ? QStringLiteral("disque plein") : QStringLiteral("fichier trop grand pour le disque");
    }

    // False when the folder cannot be made read-only here (root without the
    // test's own mount); the reason a save into it then gives.
    [[nodiscard]] bool makeReadOnly()
    {
        const QByteArray name = QFile::encodeName(folder_);
        if (::geteuid() == 0) {
            if (!tmpfs_ || ::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0)
                return false;
            mounted_ = true;
            if (::mount(nullptr, name.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                return false;
            readOnlyReason_ = QStringLiteral("disque en lecture seule");
            return true;
        }
        if (::chmod(name.constData(), 0555) != 0)
            return false;
        closed_ = true;
        readOnlyReason_ = QString::fromUtf8("accès refusé");
        return true;
    }
    [[nodiscard]] QString readOnlyReason() const { return readOnlyReason_; }

    // False when it cannot be done here (no mount of the test's own).
    [[nodiscard]] bool exhaustInodes()
    {
        const QByteArray name = QFile::encodeName(folder_);
        if (!tmpfs_ ||
            ::mount("orvan-inodes", name.constData(), "tmpfs", 0, "size=64k,nr_inodes=4,mode=700") != 0)
            return false;
        mounted_ = true;
        for (int i = 0; i < 64; ++i) {
            const int fd = ::open(QFile::encodeName(path(QStringLiteral(".inode%1").arg(i))).constData(),
                                  O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0)
                return errno == ENOSPC;
            ::close(fd);
        }
        return false;
    }

    void free()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
        if (closed_)
            ::chmod(QFile::encodeName(folder_).constData(), 0755);
        mounted_ = closed_ = false;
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
    bool mounted_ = false;
    bool closed_ = false;
    QString readOnlyReason_;
    rlimit limit_ = {};
    void (*previous_)(int) = SIG_DFL;
};

// The ways a save fails that the user is told of: each spoils a disk and gives
// the reason the failed save says, empty when it cannot be made here.
struct DiskSpoil {
    const char* name;
    QString (*spoil)(FullDisk&);
};
inline const DiskSpoil kDiskSpoils[] = {
    {"full disk",
     [](FullDisk& d) {
         d.fill();
         return d.fullReason();
     }},
    {"read-only folder", [](FullDisk& d) { return d.makeReadOnly() ? d.readOnlyReason() : QString(); }},
};
