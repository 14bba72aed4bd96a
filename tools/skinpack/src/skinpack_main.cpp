// skinpack: packs a folder into a skin file, lists a skin file, unpacks one.
#include "tool_args.h"

#include "platform/safe_file.h"
#include "platform/small_file.h"
#include "skin/lzh.h"
#include "skin/skin_reader.h"
#include "skinpack/container_writer.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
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

int fail(const QString& text)
{
    std::fprintf(stderr, "skinpack: %s\n", qPrintable(text));
    return 1;
}

// A file of at most `most` bytes, opened without blocking: a pipe, a device
// or a larger file is refused unread, with its reason.
std::optional<QByteArray> readBounded(const QString& path, qint64 most, QString& why)
{
    platform::SmallFileStatus status = platform::SmallFileStatus::Read;
    std::optional<QByteArray> bytes = platform::ReadSmallFile(path, most, &status);
    switch (status) {
    case platform::SmallFileStatus::Read:
        break;
    case platform::SmallFileStatus::Missing:
        why = QStringLiteral("missing");
        break;
    case platform::SmallFileStatus::Unreadable:
        why = QStringLiteral("unreadable");
        break;
    case platform::SmallFileStatus::TooLarge:
        why = QStringLiteral("larger than %1 bytes").arg(most);
        break;
    case platform::SmallFileStatus::NotAFile:
        why = QStringLiteral("not a regular file");
        break;
    }
    return bytes;
}

int pack(const QString& folder, const QString& output)
{
    const QDir dir(folder);
    if (!dir.exists())
        return fail(QStringLiteral("no folder %1").arg(folder));
    QList<skinpack::SkinEntry> entries;
    // The entries together, no more than a skin file unpacks to.
    qint64 left = skin::kLzhMaxUnpacked;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QString why;
        const std::optional<QByteArray> bytes = readBounded(dir.filePath(name), left, why);
        if (!bytes)
            return fail(QStringLiteral("cannot read %1: %2").arg(dir.filePath(name), why));
        left -= bytes->size();
        entries.append({name, *bytes});
    }
    const auto container = skinpack::WriteContainer(entries);
    if (!container)
        return fail(QStringLiteral("cannot make a container of %1").arg(folder));
    const platform::FileWrite saved = platform::SaveFileSafely(output, skinpack::PackSkinFile(*container));
    if (!saved)
        return fail(QStringLiteral("cannot write %1: %2").arg(output, qt_error_string(saved.code)));
    return 0;
}

// Why the skin file was not loaded; empty when it was.
QString load(const QString& path, skin::TSkinReader& reader)
{
    QString why;
    const std::optional<QByteArray> bytes = readBounded(path, skin::kMaxSkinFileBytes, why);
    if (bytes && !reader.LoadFromStream(*bytes))
        why = QStringLiteral("not a skin file");
    return why.isEmpty() ? QString() : QStringLiteral("%1 is not a readable skin file: %2").arg(path, why);
}

int list(const QString& path)
{
    skin::TSkinReader reader;
    if (const QString why = load(path, reader); !why.isEmpty())
        return fail(why);
    std::printf("version %d, %d entries\n", reader.header().version, reader.count());
    for (int i = 0; i < reader.count(); ++i)
        std::printf("%10d  %s\n", reader.sizes()[i], qPrintable(reader.names()[i]));
    return 0;
}

int unpack(const QString& path, const QString& folder)
{
    skin::TSkinReader reader;
    if (const QString why = load(path, reader); !why.isEmpty())
        return fail(why);
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot make %1").arg(folder));
    const QDir dir(folder);
    for (const QString& name : reader.names()) {
        // Entry names come from the file: never let one leave the folder.
        if (!skinpack::IsPlainFileName(name))
            return fail(QStringLiteral("refused entry name \"%1\"").arg(name));
        const platform::FileWrite saved =
            platform::SaveFileSafely(dir.filePath(name), reader.ExtractEntry(name));
        if (!saved)
            return fail(
                QStringLiteral("cannot write %1: %2").arg(dir.filePath(name), qt_error_string(saved.code)));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CheckToolArguments(argc, argv, 3, "skinpack pack <folder> <file> | list <file> | unpack <file> <folder>");
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("pack"))
        return pack(args[1], args[2]);
    if (args.size() == 2 && args[0] == QLatin1String("list"))
        return list(args[1]);
    if (args.size() == 3 && args[0] == QLatin1String("unpack"))
        return unpack(args[1], args[2]);
    return usage();
}
