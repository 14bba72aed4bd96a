/*
 * Gives a per-user runtime folder: XDG_RUNTIME_DIR when it is set, otherwise "runtime-<user>"
 * under the temporary path. That folder is created or reused only if it is a real directory owned
 * by the effective user, is forced to mode 0700, and is then exported as XDG_RUNTIME_DIR. Any
 * failure returns an empty string.
 */
#include "platform/runtime_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

QString UserName()
{
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    // Without an account name the numeric uid is used, so the folder is never plain "runtime-".
    return QString::number(::geteuid());
}

} // namespace

QString EnsureRuntimeFolder()
{
    const QByteArray set = qgetenv("XDG_RUNTIME_DIR");
    if (!set.isEmpty())
        return QString::fromLocal8Bit(set);
    const QString folder = QDir::tempPath() + QStringLiteral("/runtime-") + UserName();
    const QByteArray path = QFile::encodeName(folder);
    // EEXIST is accepted because the checks below decide whether an existing entry may be used.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Not followed through a link: the folder itself must be ours.
    struct stat st {
    };
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    if ((st.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return {};
    qputenv("XDG_RUNTIME_DIR", path);
    return folder;
}

} // namespace platform
