// skinpack: packs a folder into a skin file, lists a skin file, unpacks one.
#include "tool_args.h"
#include "tool_output.h"

#include "platform/safe_file.h"
#include "platform/small_file.h"
#include "skin/lzh.h"
#include "skin/skin_reader.h"
#include "skinpack/container_writer.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <optional>

namespace
{

int usage()
{
    std::fprintf(stderr, "usage: skinpack pack <folder> <skin file>\n"
                         "       skinpack list <skin file>\n"
                         "       skinpack unpack <skin file> <folder>\n");
    return 2;
}

// The message names paths by their bytes as given: a name that is not
// valid UTF-8 shows as it is.
int fail(const QByteArray& text)
{
    std::fprintf(stderr, "skinpack: %s\n", text.constData());
    return 1;
}

// A file of at most `most` bytes, opened without blocking: a pipe, a device
// or a larger file is refused unread, with its reason.
std::optional<QByteArray> readBounded(const QByteArray& path, qint64 most, QByteArray& why)
{
    platform::SmallFileStatus status = platform::SmallFileStatus::Read;
    std::optional<QByteArray> bytes = platform::ReadSmallLocalFile(path, most, &status);
    switch (status) {
    case platform::SmallFileStatus::Read:
        break;
    case platform::SmallFileStatus::Missing:
        why = "missing";
        break;
    case platform::SmallFileStatus::Unreadable:
        why = "unreadable";
        break;
    case platform::SmallFileStatus::TooLarge:
        why = "larger than " + QByteArray::number(most) + " bytes";
        break;
    case platform::SmallFileStatus::NotAFile:
        why = "not a regular file";
        break;
    }
    return bytes;
}

// Why a write failed; whatever is in the way and is not a regular file (a
// folder, a pipe, a device) is said to be that.
QByteArray writeFailure(const QByteArray& path, const platform::FileWrite& saved)
{
    const QByteArray why =
        saved.code == EISDIR ? QByteArray("not a regular file") : qt_error_string(saved.code).toLocal8Bit();
    return "cannot write " + path + ": " + why;
}

// The folder's entries by name, dot files left out; nothing when it cannot be
// listed (errno says why).
std::optional<QList<QByteArray>> folderEntries(const QByteArray& folder)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    QList<QByteArray> names;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.')
            names << QByteArray(e->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const QByteArray& a, const QByteArray& b) {
        return QFile::decodeName(a) < QFile::decodeName(b);
    });
    return names;
}

// Every entry of the folder goes in: one that is not a regular file (a
// pipe, a device, a folder) or that cannot be read stops the pack with its name.
int pack(const QByteArray& folder, const QByteArray& output)
{
    const std::optional<QList<QByteArray>> names = folderEntries(folder);
    if (!names)
        return fail(errno == ENOENT || errno == ENOTDIR
                        ? QByteArray("no folder " + folder)
                        : QByteArray("cannot list " + folder + ": " + qt_error_string(errno).toLocal8Bit()));
    QList<skinpack::SkinEntry> entries;
    // The entries together, no more than a skin file unpacks to.
    qint64 left = skin::kLzhMaxUnpacked;
    for (const QByteArray& name : *names) {
        const QByteArray path = JoinedPath(folder, name);
        const QString entry = QFile::decodeName(name);
        if (QFile::encodeName(entry) != name)
            return fail("cannot pack " + path + ": its name is not valid UTF-8");
        QByteArray why;
        const std::optional<QByteArray> bytes = readBounded(path, left, why);
        if (!bytes)
            return fail("cannot read " + path + ": " + why);
        left -= bytes->size();
        entries.append({entry, *bytes});
    }
    const auto container = skinpack::WriteContainer(entries);
    if (!container)
        return fail("cannot make a container of " + folder);
    const platform::FileWrite saved =
        platform::SaveLocalFileSafely(output, skinpack::PackSkinFile(*container));
    if (!saved)
        return fail(writeFailure(output, saved));
    return 0;
}

// Why the skin file was not loaded; empty when it was.
QByteArray load(const QByteArray& path, skin::TSkinReader& reader)
{
    QByteArray why;
    const std::optional<QByteArray> bytes = readBounded(path, skin::kMaxSkinFileBytes, why);
    if (bytes && !reader.LoadFromStream(*bytes))
        why = "not a skin file";
    return why.isEmpty() ? QByteArray() : path + " is not a readable skin file: " + why;
}

int list(const QByteArray& path)
{
    skin::TSkinReader reader;
    if (const QByteArray why = load(path, reader); !why.isEmpty())
        return fail(why);
    std::printf("version %d, %d entries\n", reader.header().version, reader.count());
    for (int i = 0; i < reader.count(); ++i)
        std::printf("%10d  %s\n", reader.sizes()[i], qPrintable(reader.names()[i]));
    return 0;
}

int unpack(const QByteArray& path, const QByteArray& folder)
{
    skin::TSkinReader reader;
    if (const QByteArray why = load(path, reader); !why.isEmpty())
        return fail(why);
    if (!MakeFolders(folder))
        return fail("cannot make " + folder);
    for (const QString& name : reader.names()) {
        // Entry names come from the file: never let one leave the folder.
        if (!skinpack::IsPlainFileName(name))
            return fail("refused entry name \"" + name.toLocal8Bit() + '"');
        const QByteArray file = JoinedPath(folder, QFile::encodeName(name));
        const platform::FileWrite saved = platform::SaveLocalFileSafely(file, reader.ExtractEntry(name));
        if (!saved)
            return fail(writeFailure(file, saved));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CheckToolArguments(argc, argv, 3, "skinpack pack <folder> <file> | list <file> | unpack <file> <folder>");
    // Paths stay the bytes they were given as.
    const QList<QByteArray> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "pack")
        return pack(args[1], args[2]);
    if (args.size() == 2 && args[0] == "list")
        return list(args[1]);
    if (args.size() == 3 && args[0] == "unpack")
        return unpack(args[1], args[2]);
    return usage();
}
