// Saving and appending on a full disk and on read-only files: the old file
// stays whole and the failure is told.
#include "full_disk.h"
#include "platform/safe_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <csignal>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Returns "<missing>" when the file cannot be opened, so a vanished file fails the comparisons
// instead of reading as empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Setup writes files directly, not through the code under test; a failed ASSERT here ends only
// this helper, not the calling test.
void writePlain(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Hidden files are included so that any leftover, whatever its name, shows up in the listing.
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
    // The next save must keep the mode 0640 set here on the file it replaces, and afterwards the
    // folder holds a.txt alone, with no temporary file left.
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
        // The disk is filled after the old content is written, so the save must fail while that
        // content survives.
        disk.fill();
        const platform::FileWrite w = platform::SaveFileSafely(path, QByteArray(c.size, 'n'));
        // Room is freed before the checks so the retry below can succeed.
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
    // Root is not bound by permission bits, so the refusals cannot happen.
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
    // The folder has lost its write bit, so no file can be made in it; its mode is put back
    // afterwards.
    EXPECT_FALSE(platform::SaveFileSafely(sub + QStringLiteral("/x.txt"), "new"));
    ::chmod(QFile::encodeName(sub).constData(), 0755);
}

TEST(SafeFile, NoFileAtAFolderOrAMissingPath)
{
    FullDisk disk;
    // A folder, a path whose parent is missing, an empty path and an append to an absent file all
    // fail.
    EXPECT_FALSE(platform::SaveFileSafely(disk.folder(), "x"));
    EXPECT_FALSE(platform::SaveFileSafely(disk.path(QStringLiteral("none/x.txt")), "x"));
    EXPECT_FALSE(platform::SaveFileSafely(QString(), "x"));
    EXPECT_FALSE(platform::AppendToFile(disk.path(QStringLiteral("absent.txt")), "x"));
}

// A folder and those above it made at once, the last open to its owner
// only; one that cannot be made says why: a file in its way, a read-only
// folder above it.
TEST(SafeFile, FoldersAreMadeOrSayWhyNot)
{
    FullDisk disk;
    const QString deep = disk.path(QStringLiteral("a/b/c"));
    // A trailing slash is accepted, every missing level is made, and the last has no group or
    // other permission bits; a folder already there counts as success.
    ASSERT_TRUE(platform::MakeFolder(deep + QLatin1Char('/')));
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(deep).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_TRUE(platform::MakeFolder(deep)); // already there

    QFile file(disk.path(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A file in the way gives ENOTDIR whether the path is that file itself or lies below it.
    for (const QString& path : {disk.path(QStringLiteral("file")), disk.path(QStringLiteral("file/below"))}) {
        const platform::FileWrite made = platform::MakeFolder(path);
        EXPECT_FALSE(made);
        EXPECT_EQ(made.code, ENOTDIR) << path.toStdString();
    }
    // Checked only when the disk could be made read-only; the reason must match the one the disk
    // reports.
    if (disk.makeReadOnly()) {
        const platform::FileWrite made = platform::MakeFolder(disk.path(QStringLiteral("new/log")));
        EXPECT_FALSE(made);
        EXPECT_EQ(made.error, disk.readOnlyReason());
    }
    disk.free();
    // Checked only when the inodes could be used up, which fails a new folder even with free
    // blocks.
    if (disk.exhaustInodes()) {
        const platform::FileWrite made = platform::MakeFolder(disk.path(QStringLiteral("log")));
        EXPECT_FALSE(made);
        EXPECT_EQ(made.error, QStringLiteral("disque plein"));
    }
}

TEST(SafeFile, AFailedAppendLeavesNoPartOfIt)
{
    FullDisk disk;
    const QString path = disk.path(QStringLiteral("log.txt"));
    writePlain(path, "one\n");
    ASSERT_TRUE(platform::AppendToFile(path, "two\n"));
    EXPECT_EQ(readAll(path), "one\ntwo\n");
    disk.fill();
    // 3000 lines of six bytes, 18000 bytes in all, which the filled disk cannot take; afterwards
    // the file must hold exactly its old two lines, with no partial "three" lines.
    const QByteArray lines = QByteArray("three\n").repeated(3000);
    const platform::FileWrite w = platform::AppendToFile(path, lines);
    disk.free();
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(readAll(path), "one\ntwo\n");
    EXPECT_TRUE(platform::AppendToFile(path, lines));
    EXPECT_EQ(readAll(path), "one\ntwo\n" + lines);
}

// Why a save failed, in French, whatever the system's language.
TEST(SafeFile, TheReasonOfAFailureIsSaidInFrench)
{
    struct Case {
        const char* name;
        // Spoils the disk; the reason expected, empty to skip the case.
        std::function<QString(FullDisk&)> spoil;
        QString file;
    };
    // Each spoil step returns the expected reason, so a reason that depends on how the disk failed
    // comes from the disk itself; an empty return skips the case.
    const Case cases[] = {
        {"full disk",
         [](FullDisk& d) {
             d.fill();
             return d.fullReason();
         },
         QStringLiteral("a.txt")},
        {"read-only folder", [](FullDisk& d) { return d.makeReadOnly() ? d.readOnlyReason() : QString(); },
         QStringLiteral("a.txt")},
        {"missing folder", [](FullDisk&) { return QStringLiteral("fichier ou dossier introuvable"); },
         QStringLiteral("none/a.txt")},
        {"a folder", [](FullDisk&) { return QStringLiteral("pas un fichier ordinaire"); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullDisk disk;
        // An empty file name aims the save at the disk's folder itself.
        const QString path = c.file.isEmpty() ? disk.folder() : disk.path(c.file);
        // An old file is written only when its folder exists, that is when the name has no '/'.
        if (!c.file.contains(QLatin1Char('/')) && !c.file.isEmpty())
            writePlain(path, "old");
        const QString expected = c.spoil(disk);
        if (expected.isEmpty())
            continue;
        const platform::FileWrite w = platform::SaveFileSafely(path, QByteArray(300000, 'n'));
        disk.free();
        EXPECT_FALSE(w.ok);
        EXPECT_EQ(w.error, expected);
    }
}

namespace
{

// A process that holds a save's temporary file, locked as a writer holds it,
// until it is killed.
class Writer
{
public:
    // Forks a child that creates the temporary file exclusively, takes an exclusive flock on it,
    // writes "part" and then sends one byte through the pipe; the parent blocks reading that pipe,
    // so ok() is true only once the file exists and is locked.
    explicit Writer(const QString& temporary)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const QByteArray name = QFile::encodeName(temporary);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::write(fd, "part", 4) == 4)
                (void)!::write(ready[1], "r", 1);
            // The child never exits on its own, so the lock stays held until kill().
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        ok_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    // The destructor kills and reaps the child, so no process outlives the test.
    ~Writer() { kill(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }
    void kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // Resetting the pid makes a second kill() do nothing.
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool ok_ = false;
};

} // namespace

// A save killed midway leaves its temporary file; the next save of the same
// file removes it, and only what a dead save left of that file.
TEST(SafeFile, TheNextSaveRemovesWhatADeadSaveLeft)
{
    FullDisk disk;
    const QString path = disk.path(QStringLiteral("a.txt"));
    writePlain(path, "old");
    // dead is a leftover that no process holds; live is held locked by the Writer below.
    const QString dead = path + QStringLiteral(".save-0badf00d");
    const QString live = path + QStringLiteral(".save-cafef00d");
    writePlain(dead, "half a save");
    // Each of these looks like a leftover yet must survive: one belongs to b.txt, one has a suffix
    // that is not a save's name, one is named after the leftover itself.
    const QStringList others = {
        disk.path(QStringLiteral("b.txt.save-0badf00d")),      // another file's
        path + QStringLiteral(".save-notahex"),                // not a save's name
        path + QStringLiteral(".save-0badf00d.save-12345678"), // a.txt.save-0badf00d's
    };
    for (const QString& other : others)
        writePlain(other, "not ours");
    Writer writer(live);
    ASSERT_TRUE(writer.ok());

    // The save removes the unlocked leftover but keeps the locked one, which counts as a save in
    // progress.
    ASSERT_TRUE(platform::SaveFileSafely(path, "new"));
    EXPECT_EQ(readAll(path), "new");
    EXPECT_FALSE(QFile::exists(dead));
    EXPECT_EQ(readAll(live), "part"); // a save in progress stays
    for (const QString& other : others)
        EXPECT_EQ(readAll(other), "not ours") << other.toStdString();

    // Its writer killed, that save is dead too.
    writer.kill();
    // Killing the child released its lock, so this save removes live as well and keeps every name
    // in others.
    ASSERT_TRUE(platform::SaveFileSafely(path, "newer"));
    EXPECT_FALSE(QFile::exists(live));
    EXPECT_EQ(readAll(path), "newer");
    for (const QString& other : others)
        EXPECT_TRUE(QFile::exists(other)) << other.toStdString();
}
