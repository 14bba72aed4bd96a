/*
 * Small string, path and environment helpers written for Linux that keep the conventions of
 * Windows-style calls. The add and remove trailing-separator functions share one rule: text made
 * only of spaces counts as blank, so adding always appends to it and removing never strips it.
 * Path splitting treats '/', '\\' and ':' alike as delimiters, so names typed in either style
 * split the same way. The directory lookups map each Windows folder role to a Linux location, and
 * PathPrefixDirectory picks one of them by prefix kind.
 */
#include "controls/ctl_utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace ctl
{

// True for the empty string and for text made only of ' '. Tabs and other whitespace count as
// content.
bool IsBlank(const QString& text)
{
    for (QChar c : text)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

namespace
{

QString addTrailing(const QString& text, QChar sep)
{
    // Blank text always gets the separator, so "" becomes "/" and "  " becomes "  /". Other text
    // that already ends in sep comes back unchanged.
    if (!IsBlank(text) && text.endsWith(sep))
        return text;
    return text + sep;
}

QString removeTrailing(const QString& text, QChar sep)
{
    // Only one separator is dropped, so "a//" becomes "a/". Blank text is never shortened.
    if (!IsBlank(text) && text.endsWith(sep))
        return text.left(text.size() - 1);
    return text;
}

// Position of the rightmost of the three delimiters, or -1 when none of them occurs.
qsizetype lastDelimiter(const QString& path)
{
    // "/" on Linux; "\" and the drive's ":" in names typed the Windows way.
    return std::max({path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')),
                     path.lastIndexOf(QLatin1Char(':'))});
}

} // namespace

QString AddTrailingBackslash(const QString& text)
{
    return addTrailing(text, QLatin1Char('\\'));
}
QString RemoveTrailingBackslash(const QString& text)
{
    return removeTrailing(text, QLatin1Char('\\'));
}
QString AddTrailingSlash(const QString& text)
{
    return addTrailing(text, QLatin1Char('/'));
}
QString RemoveTrailingSlash(const QString& text)
{
    return removeTrailing(text, QLatin1Char('/'));
}

QString ExecutablePath()
{
    // The /proc link names the running binary with links resolved. The Qt call is used only when
    // the link gives nothing and an application object exists; otherwise the result is empty.
    QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!self.isEmpty())
        return self;
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

QString ApplicationDirectory()
{
    return AddTrailingSlash(QFileInfo(ExecutablePath()).absolutePath());
}

QString WindowsDirectory()
{
    // The Windows-folder role maps to the per-user writable configuration location.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString SystemDirectory()
{
    return QStringLiteral("/etc");
}

QString PathPrefixDirectory(TCTLPathPrefix prefix, bool withDelimiter)
{
    QString dir;
    // ppFixed returns before the delimiter step, so it stays empty even with withDelimiter. An
    // empty dir from another branch would become "/" with withDelimiter.
    switch (prefix) {
    case ppWindows:
        dir = WindowsDirectory();
        break;
    case ppSystem:
        dir = SystemDirectory();
        break;
    case ppProgram:
        dir = ApplicationDirectory();
        break;
    case ppFixed:
        return QString();
    }
    return withDelimiter ? AddTrailingSlash(dir) : RemoveTrailingSlash(dir);
}

QString LogonUserName()
{
    // The Windows call had room for 62 characters and a terminating zero.
    constexpr int maxName = 62;
    QString name;
    // The effective user's account entry is tried first, and $USER only when that gives nothing.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        name = QString::fromLocal8Bit(pw->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    // The limit applies to the locally encoded byte length: 40 two-byte characters make 80 bytes
    // and are rejected. A rejected or missing name gives the fixed text "(inconnu)".
    if (name.isEmpty() || name.toLocal8Bit().size() > maxName)
        return QStringLiteral("(inconnu)");
    return name;
}

QString RepeatChar(int count, QChar c)
{
    // A zero or negative count gives an empty string.
    return count > 0 ? QString(count, c) : QString();
}

QString TrimText(const QString& text)
{
    auto trimmed = [](QChar c) {
        // Everything up to U+0020, all whitespace and all control characters are trimmed from both
        // ends. Inner characters are kept.
        return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
    };
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && trimmed(text.at(b)))
        ++b;
    while (e > b && trimmed(text.at(e - 1)))
        --e;
    return text.mid(b, e - b);
}

QString ExtractFileName(const QString& path)
{
    // With no delimiter lastDelimiter gives -1, so the whole path is the name. "C:\\dir\\a.txt"
    // gives "a.txt".
    return path.mid(lastDelimiter(path) + 1);
}

QString ExtractFileExt(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last delimiter belongs to a folder: "a.b/c" has no extension, while
    // "dir/f.txt" gives ".txt" with the dot included.
    if (dot < 0 || dot < lastDelimiter(path))
        return QString();
    return path.mid(dot);
}

QString ChangeFileExt(const QString& path, const QString& ext)
{
    const QString old = ExtractFileExt(path);
    // The old extension is cut by its length and ext is appended, so "a.txt" and "a" both become
    // "a.bak" with ".bak".
    return path.left(path.size() - old.size()) + ext;
}

QString ResolveFileNameCase(const QString& path)
{
    const QFileInfo info(path);
    // An existing path comes back unchanged. A missing one is matched against its folder's files
    // ignoring case, and the first match in name order wins. With no match the path is returned as
    // given.
    if (info.exists())
        return path;
    const QDir dir = info.absoluteDir();
    const QString wanted = info.fileName();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& e : entries)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return path;
}

} // namespace ctl
