// Saving and appending on a full disk and on read-only files: the old file
// stays whole and the failure is told.
#include "full_disk.h"
#include "platform/safe_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writePlain(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

bool runsAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace

TEST(SafeFile, SavesAndKeepsTheModeOfTheFileItReplaces)
{
    FullDisk disk;
    const QString path = disk.path(QStringLiteral("a.txt"));
    ASSERT_TRUE(platform::SaveFileSafely(path, "first"));
    EXPECT_EQ(readAll(path), "first");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(platform::SaveFileSafely(path, QByteArray(100000, 'x')));
    EXPECT_EQ(readAll(path), QByteArray(100000, 'x'));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640U);
    EXPECT_EQ(entries(disk.folder()), QStringList{QStringLiteral("a.txt")});
}

TEST(SafeFile, AFullDiskLeavesTheOldFileAndNoLeftover)
{
    struct Case {
        const char* name;
        qsizetype size;
    };
    // Below one block, a few blocks, most of the empty disk.
    for (const Case& c : {Case{"small", 100}, Case{"blocks", 20000}, Case{"large", 200000}}) {
        SCOPED_TRACE(c.name);
        FullDisk disk;
        const QString path = disk.path(QStringLiteral("keep.txt"));
        writePlain(path, "the user's lines\n");
        disk.fill();
        const platform::FileWrite w = platform::SaveFileSafely(path, QByteArray(c.size, 'n'));
        disk.free();
        EXPECT_FALSE(w.ok);
        EXPECT_FALSE(w.error.isEmpty());
        EXPECT_EQ(readAll(path), "the user's lines\n");
        EXPECT_EQ(entries(disk.folder()), QStringList{QStringLiteral("keep.txt")});
        // Room again: the save goes through.
        EXPECT_TRUE(platform::SaveFileSafely(path, QByteArray(c.size, 'n')));
        EXPECT_EQ(readAll(path).size(), c.size);
    }
}

TEST(SafeFile, ReadOnlyFileOrFolderIsRefused)
{
    if (runsAsRoot())
        GTEST_SKIP() << "permissions do not bind root";
    FullDisk disk;
    const QString path = disk.path(QStringLiteral("ro.txt"));
    writePlain(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    EXPECT_FALSE(platform::SaveFileSafely(path, "new"));
    EXPECT_EQ(readAll(path), "old");
    const QString sub = disk.path(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkdir(sub));
    ASSERT_EQ(::chmod(QFile::encodeName(sub).constData(), 0555), 0);
    EXPECT_FALSE(platform::SaveFileSafely(sub + QStringLiteral("/x.txt"), "new"));
    ::chmod(QFile::encodeName(sub).constData(), 0755);
}

TEST(SafeFile, NoFileAtAFolderOrAMissingPath)
{
    FullDisk disk;
    EXPECT_FALSE(platform::SaveFileSafely(disk.folder(), "x"));
    EXPECT_FALSE(platform::SaveFileSafely(disk.path(QStringLiteral("none/x.txt")), "x"));
    EXPECT_FALSE(platform::SaveFileSafely(QString(), "x"));
    EXPECT_FALSE(platform::AppendToFile(disk.path(QStringLiteral("absent.txt")), "x"));
}

TEST(SafeFile, AFailedAppendLeavesNoPartOfIt)
{
    FullDisk disk;
    const QString path = disk.path(QStringLiteral("log.txt"));
    writePlain(path, "one\n");
    ASSERT_TRUE(platform::AppendToFile(path, "two\n"));
    EXPECT_EQ(readAll(path), "one\ntwo\n");
    disk.fill();
    const QByteArray lines = QByteArray("three\n").repeated(3000);
    const platform::FileWrite w = platform::AppendToFile(path, lines);
    disk.free();
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(readAll(path), "one\ntwo\n");
    EXPECT_TRUE(platform::AppendToFile(path, lines));
    EXPECT_EQ(readAll(path), "one\ntwo\n" + lines);
}
