#include "platform/safe_file.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{

FileWrite failedWith(int error)
{
    return {false, FileErrorReason(error), error};
}

// A save's temporary file is the kept file's name, this tag, and at most
// eight lower-case hexadecimal digits.
constexpr char kSaveTag[] = ".save-";
constexpr qsizetype kSaveDigits = 8;

bool isSaveOf(const QByteArray& entry, const QByteArray& file)
{
    const QByteArray head = file + kSaveTag;
    const qsizetype digits = entry.size() - head.size();
    if (digits < 1 || digits > kSaveDigits || !entry.startsWith(head))
        return false;
    for (qsizetype i = head.size(); i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Removes the temporary files that saves of target killed midway left beside
// it: those of the user's own that no writer holds locked any more. A save in
// progress (another process's too) holds its lock until its file has taken
// the kept name.
void removeDeadSaves(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray file = target.mid(slash + 1);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray entry(e->d_name);
        if (!isSaveOf(entry, file))
            continue;
        const QByteArray path = folder + '/' + entry;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held = {};
        struct stat named = {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlink(path.constData());
        ::close(fd);
    }
    ::closedir(dir);
}

// Whether fd is still the file named path (a cleaner may have removed it
// before its writer locked it).
bool stillNamed(int fd, const QByteArray& path)
{
    struct stat held = {};
    struct stat named = {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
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

QString FileErrorReason(int code)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("disque plein");
    case EFBIG:
        return QStringLiteral("fichier trop grand pour le disque");
    case EROFS:
        return QStringLiteral("disque en lecture seule");
    case EACCES:
    case EPERM:
        return QStringLiteral("accès refusé");
    case ENOENT:
        return QStringLiteral("fichier ou dossier introuvable");
    case ENOTDIR:
        return QStringLiteral("chemin invalide, une de ses parties n'est pas un dossier");
    case EISDIR:
        return QStringLiteral("pas un fichier ordinaire");
    case ENAMETOOLONG:
        return QStringLiteral("nom trop long");
    case EIO:
        return QStringLiteral("erreur d'entrée-sortie du disque");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("trop de fichiers ouverts");
    case EEXIST:
        return QStringLiteral("aucun nom de fichier temporaire libre");
    default:
        return QStringLiteral("erreur système %1").arg(code);
    }
}

QString SaveFailedText(const QString& path, const FileWrite& write)
{
    return QStringLiteral("Impossible d'enregistrer le fichier \"%1\" : %2").arg(path, write.error);
}

FileWrite SaveFileSafely(const QString& path, const QByteArray& bytes)
{
    return SaveLocalFileSafely(QFile::encodeName(path), bytes);
}

FileWrite SaveLocalFileSafely(const QByteArray& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return failedWith(ENOENT);
    // A link is followed: the file it names is the one replaced.
    QByteArray name = path;
    struct stat link = {};
    if (::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = ::realpath(path.constData(), nullptr)) {
            name = real;
            ::free(real); // NOLINT(cppcoreguidelines-no-malloc): realpath's own buffer
        }
    }
    struct stat old = {};
    const bool exists = ::stat(name.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return failedWith(EISDIR);
    // A read-only file stays as it is, although its folder would let a new
    // file take its name.
    if (exists && ::access(name.constData(), W_OK) != 0)
        return failedWith(errno);

    removeDeadSaves(name);

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary =
            name + kSaveTag +
            QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(kSaveDigits, '0');
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return failedWith(errno);
        // Locked while it is written: a save's file that is not locked is
        // one whose writer died. (Where the file system has no locks, the
        // cleaner cannot lock it either and leaves it.)
        if (fd >= 0 && ::flock(fd, LOCK_EX) == 0 && !stillNamed(fd, temporary)) {
            ::close(fd);
            fd = -1;
        }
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

FileWrite MakeFolder(const QString& path)
{
    if (path.isEmpty())
        return failedWith(ENOENT);
    const QByteArray whole = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // Each folder from the top down; those missing are made.
    qsizetype at = 0;
    while (at < whole.size()) {
        qsizetype next = whole.indexOf('/', at + 1);
        if (next < 0)
            next = whole.size();
        const QByteArray part = whole.left(next);
        at = next;
        struct stat st = {};
        if (::stat(part.constData(), &st) != 0) {
            if (errno != ENOENT)
                return failedWith(errno);
            if (::mkdir(part.constData(), next == whole.size() ? 0700 : 0777) == 0)
                continue;
            if (errno != EEXIST || ::stat(part.constData(), &st) != 0)
                return failedWith(errno);
        }
        if (!S_ISDIR(st.st_mode))
            return failedWith(ENOTDIR);
    }
    return {true, QString(), 0};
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
