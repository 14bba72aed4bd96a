/*
 * Checks the skin stored as a resource and the skinpack tool that lists, unpacks and packs skin
 * files. The reader tests open the resource and compare its entry names with a fixed list. They
 * also check that every bitmap is a 24-bit BMP and that each image named in the description
 * divides into whole frames. The tool tests run skinpack as a child process, through QProcess or
 * through fork and exec so that arguments pass as raw bytes. They check exit codes, standard error
 * text and which files exist afterwards: round trips must be byte-identical, while bad names, full
 * disks, unreadable input and files that are not regular must fail with nothing written.
 */
#include "full_disk.h"
#include "odd_files.h"
#include "skin/quick_ini.h"
#include "skin/skin_reader.h"
#include "skin/stored_skin.h"
#include "skinpack/container_writer.h"
#include "test_time.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{

// An unreadable or missing file gives an empty array, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Exit code and output of one skinpack run. The code stays -1 when the run timed out or did not
// end normally.
struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};
// Waits up to 60 s and returns a default ToolRun on timeout. A crash maps to code -1.
ToolRun runSkinpack(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(SKINPACK), args);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// skinpack with its arguments as bytes, as a shell passes them (a name that
// is not valid UTF-8 goes through unchanged).
ToolRun runSkinpackBytes(const QList<QByteArray>& args, const QString& folder)
{
    // Names are encoded before the fork, so the child only opens, duplicates descriptors and
    // execs.
    const QByteArray out = QFile::encodeName(folder + QStringLiteral("/skinpack.out"));
    const QByteArray err = QFile::encodeName(folder + QStringLiteral("/skinpack.err"));
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    // In the child, stdout and stderr are redirected to files in folder. Exit code 126 reports a
    // failed redirect and 127 a failed exec, both through _exit.
    if (child == 0) {
        const int o = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0)
            ::_exit(126);
        // argv is the tool path followed by the byte arguments as given, ended by a null pointer.
        std::vector<char*> argv{const_cast<char*>(SKINPACK)};
        for (const QByteArray& a : args)
            argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        ::execv(SKINPACK, argv.data());
        ::_exit(127);
    }
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    pid_t ended = 0;
    // The parent polls every 10 ms without blocking, so the run can be cut off after
    // TestMs(60000). In that case the child is killed and reaped, and a default ToolRun is
    // returned.
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && clock.elapsed() < TestMs(60000))
        ::usleep(10 * 1000);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return {};
    }
    // Output is read back from the files. A child ended by a signal gives code -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            QString::fromLocal8Bit(readFile(QFile::decodeName(out))),
            QString::fromLocal8Bit(readFile(QFile::decodeName(err)))};
}

bool writeBytes(const QByteArray& path, const QByteArray& bytes)
{
    // Opens the byte path directly, so a name that is not valid UTF-8 is used unchanged.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // Fails on a short write or on a failed close.
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

QByteArray readBytes(const QByteArray& path)
{
    QFile f;
    // Opens by byte path and hands the descriptor to QFile, which closes it when done.
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    return f.readAll();
}

// The reader over our stored skin, and its description.
struct Stored {
    skin::TSkinReader reader;
    skin::TQuickIni ini;
    bool ok = false;
    // ok reflects only the container load. The description is then loaded from the first entry
    // whose name contains ".ini", and name receives that entry's name.
    Stored()
    {
        ok = reader.LoadFromStream(readFile(QString::fromLatin1(skin::kStoredSkinResource)));
        QString name;
        ini.LoadFromBytes(reader.ExtractEntryContaining(QStringLiteral(".ini"), name));
    }
};

} // namespace

TEST(StoredSkin, HoldsTheExpectedEntries)
{
    Stored s;
    ASSERT_TRUE(s.ok);
    // The resource must equal the skin file byte for byte.
    EXPECT_EQ(readFile(QString::fromLatin1(skin::kStoredSkinResource)), readFile(QStringLiteral(SKIN_FILE)));
    const QStringList expected = {
        "buttons.bmp",         "checkbox.bmp",      "radiobutton.bmp",    "progress.bmp",
        "progresschunk.bmp",   "tab.bmp",           "tabsheet.bmp",       "comboboxbtn.bmp",
        "statusbar.bmp",       "header.bmp",        "scrollbararrow.bmp", "scrollbarhthumb.bmp",
        "scrollbarvthumb.bmp", "scrollbarhbar.bmp", "scrollbarvbar.bmp",  "menubackground.bmp",
        "menuitem.bmp",        "extraimages.bmp",   "trackthumbh.bmp",    "trackbot.bmp",
        "mdibutton.bmp",       "spin.bmp",          "spinarrow.bmp",      "spinh.bmp",
        "spinharrow.bmp",      "closebutton.bmp",   "maxbutton.bmp",      "minbutton.bmp",
        "restrorebutton.bmp",  "frameleft.bmp",     "frameright.bmp",     "frametop.bmp",
        "framebottom.bmp",     "mincaption.bmp",    "steel-grey.ini",
    };
    QStringList names = s.reader.names();
    QStringList want = expected;
    // Both lists are sorted, so only the set of names counts, not their order in the container.
    names.sort();
    want.sort();
    EXPECT_EQ(names, want);
    for (const QString& n : expected) {
        if (!n.endsWith(QLatin1String(".bmp")))
            continue;
        const QByteArray bytes = s.reader.ExtractEntry(n);
        // 54 bytes covers the BMP file header plus the info header. The bit count, read
        // little-endian at offset 28, must be 24.
        ASSERT_GE(bytes.size(), 54) << qPrintable(n);
        EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 28), 24)
            << qPrintable(n) << ": bits per pixel";
        EXPECT_FALSE(QImage::fromData(bytes, "BMP").isNull()) << qPrintable(n);
    }
}

TEST(StoredSkin, DescriptionNamesEntriesWithWholeFrames)
{
    Stored s;
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.ini.ReadString("TitlebarSkin", "SkinName", {}), "steel-grey");
    EXPECT_EQ(s.ini.ReadInteger("Buttons", "CheckButtonFrame", 0), 12);
    EXPECT_EQ(s.ini.ReadInteger("Buttons", "RadioButtonFrame", 0), 8);
    // The Button0 to Button3 images are checked below; here each of the five sections only has to
    // exist.
    for (const char* b : {"Button0", "Button1", "Button2", "Button3", "Button4"})
        EXPECT_GE(s.ini.FindSection(b), 0) << b;

    // section, image key, frames (0: from the section's own key), frames stacked
    const struct {
        const char* section;
        const char* key;
        int frames;
        const char* framesKey;
        bool stacked;
    } images[] = {
        {"Buttons", "Bitmap", 5, nullptr, false},
        {"Buttons", "CheckButton", 12, nullptr, false},
        {"Buttons", "RadioButton", 8, nullptr, false},
        {"Progress", "Bitmap", 2, nullptr, false},
        {"Progress.Chunk", "Image", 0, "Frame", false},
        {"Tabs", "Image", 5, nullptr, false},
        {"Tabs", "Border", 1, nullptr, false},
        {"Tab.Pane", "Image", 1, nullptr, false},
        {"ComboButton", "Image", 4, nullptr, false},
        {"StatusBarEdges", "Image", 3, nullptr, false},
        {"Headerbar", "Image", 0, "Frame", false},
        {"Scrollbar", "Image", 23, nullptr, false},
        {"HorzScrollThumb", "Image", 0, "FrameCount", false},
        {"VertScrollThumb", "Image", 0, "FrameCount", false},
        {"HorzScroll", "Image", 4, nullptr, false},
        {"VertScroll", "Image", 4, nullptr, false},
        {"MenuBackground", "Image", 1, nullptr, false},
        {"MenuItem", "Image", 5, nullptr, false},
        {"ExtraImages", "Image", 5, nullptr, false},
        {"Trackbar.ThumbHorz", "Image", 5, nullptr, false},
        {"Trackbar.ThumbDown", "Image", 5, nullptr, false},
        {"MDICONTROLS", "Image", 12, nullptr, false},
        {"UpDown.Vert", "Image", 8, nullptr, false},
        {"UpDown.Vert", "GlyphImage", 8, nullptr, false},
        {"UpDown.Horz", "Image", 8, nullptr, false},
        {"UpDown.Horz", "GlyphImage", 8, nullptr, false},
        {"Button0", "ButtonImage", 0, "frame", false},
        {"Button1", "ButtonImage", 0, "frame", false},
        {"Button2", "ButtonImage", 0, "frame", false},
        {"Button3", "ButtonImage", 0, "frame", false},
        {"Personality", "Left", 0, "LeftFrame", false},
        {"Personality", "Right", 0, "RightFrame", false},
        {"Personality", "Top", 0, "TopFrame", true},
        {"Personality", "Bottom", 0, "BottomFrame", true},
    };
    for (const auto& i : images) {
        const QString value = s.ini.ReadString(i.section, i.key, {});
        EXPECT_TRUE(value.endsWith(QLatin1String(".bmp"))) << i.section << "." << i.key;
        const QImage img = QImage::fromData(s.reader.ExtractEntry(value), "BMP");
        ASSERT_FALSE(img.isNull()) << i.section << "." << i.key;
        const int frames = i.framesKey ? s.ini.ReadInteger(i.section, i.framesKey, 0) : i.frames;
        ASSERT_GT(frames, 0) << i.section;
        // Frames lie side by side, so the width must divide by the count; stacked frames need
        // their height to divide instead. For example, a 5-frame strip 100 wide passes, while one
        // 102 wide fails.
        const int along = i.stacked ? img.height() : img.width();
        EXPECT_EQ(along % frames, 0) << i.section << "." << i.key << ": " << along << " / " << frames;
    }
}

TEST(StoredSkin, SkinpackListsAndUnpacksOurFolder)
{
    const QDir folder(QStringLiteral(SKIN_FOLDER));
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    // The folder holds the same 35 files as the stored skin.
    ASSERT_EQ(files.size(), 35);

    const ToolRun list = runSkinpack({"list", SKIN_FILE});
    ASSERT_EQ(list.code, 0);
    for (const QString& f : files) {
        // Each file must appear in the listing as its size right-aligned in ten columns, two
        // spaces, then its name.
        const QString line = QStringLiteral("%1  %2").arg(QFileInfo(folder.filePath(f)).size(), 10).arg(f);
        EXPECT_TRUE(list.out.contains(line)) << qPrintable(line);
    }

    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString out = tmp.filePath("out");
    ASSERT_EQ(runSkinpack({"unpack", SKIN_FILE, out}).code, 0);
    // Unpacking must give exactly the folder's file names, in name order, with identical bytes.
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), files);
    for (const QString& f : files)
        EXPECT_EQ(readFile(QDir(out).filePath(f)), readFile(folder.filePath(f))) << qPrintable(f);

    // Packing the unpacked folder gives the same skin file.
    const QString again = tmp.filePath("again.skin");
    ASSERT_EQ(runSkinpack({"pack", out, again}).code, 0);
    EXPECT_EQ(readFile(again), readFile(QStringLiteral(SKIN_FILE)));
}

TEST(StoredSkin, UnpackKeepsEntriesInsideTheFolder)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The names are a parent step, a subfolder, a leading dot, a bare "..", and a drive-like
    // prefix. WriteContainer accepts each of them, so the refusal must come from unpack.
    for (const char* name : {"../escape.bmp", "sub/inner.bmp", ".hidden", "..", "c:evil.bmp"}) {
        // Each container pairs a good entry with one bad one. Unpack must fail without writing the
        // escaping file beside the folder or the nested one inside it.
        const auto c = skinpack::WriteContainer({{"ok.bmp", "1"}, {name, "2"}});
        ASSERT_TRUE(c.has_value()) << name;
        const QString file = tmp.filePath("bad.skin");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(skinpack::PackSkinFile(*c));
        f.close();
        const QString out = tmp.filePath("out");
        EXPECT_NE(runSkinpack({"unpack", file, out}).code, 0) << name;
        EXPECT_FALSE(QFile::exists(tmp.filePath("escape.bmp"))) << name;
        EXPECT_FALSE(QFile::exists(QDir(out).filePath("sub/inner.bmp"))) << name;
    }
}

TEST(StoredSkin, SkinpackPackOnAFullDiskFailsAndKeepsTheOldFile)
{
    // FullDisk gives a folder on a disk that can be filled. The old file is written before the
    // disk is filled.
    FullDisk disk;
    const QString out = disk.path(QStringLiteral("s.skin"));
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old skin");
    }
    disk.fill();
    // Packing onto the full disk must exit 1, leave the old bytes in place and leave no other file
    // in the folder.
    const ToolRun run = runSkinpack({"pack", SKIN_FOLDER, out});
    disk.free();
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(readFile(out), QByteArray("old skin"));
    EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files), QStringList{QStringLiteral("s.skin")});
}

TEST(StoredSkin, SkinpackRefusesWhatItCannotRead)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString junk = tmp.filePath("junk.skin");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xff\xff\xff\xff garbage");
    f.close();
    // Unreadable input and a missing folder must give exit code 1, and an unknown command must
    // give 2.
    EXPECT_EQ(runSkinpack({"list", junk}).code, 1);
    EXPECT_EQ(runSkinpack({"unpack", junk, tmp.filePath("o")}).code, 1);
    EXPECT_EQ(runSkinpack({"pack", tmp.filePath("missing"), tmp.filePath("x.skin")}).code, 1);
    EXPECT_EQ(runSkinpack({"frobnicate"}).code, 2);
}

// A skin file that is a pipe, a folder, a link to /dev/zero or 2 GB, and a
// folder to pack holding a 2 GB file: refused unread, at once, with the
// reason; never waited for nor read whole.
TEST(StoredSkin, SkinpackRefusesOddFilesUnread)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString skinFile = tmp.filePath("odd.skin");
    // Each odd kind replaces the same odd.skin. made reports whether it was set up, and writer is
    // set only for kinds that have one.
    for (const OddFile& c : kOddFiles) {
        SCOPED_TRACE(c.name);
        bool made = false;
        const auto writer = MakeOddFile(c.kind, skinFile, made);
        ASSERT_TRUE(made);
        // Huge files are refused by size and the rest as not regular files. Both list and unpack
        // must give that reason with exit code 1.
        const QString why =
            c.kind == OddKind::Huge ? QStringLiteral("larger than ") : QStringLiteral("not a regular file");
        for (const QStringList& args :
             {QStringList{"list", skinFile}, QStringList{"unpack", skinFile, tmp.filePath("o")}}) {
            QElapsedTimer clock;
            clock.start();
            const ToolRun run = runSkinpack(args);
            EXPECT_LT(clock.elapsed(), TestMs(20000)); // a ceiling: a read of the pipe waits 30 s
            EXPECT_EQ(run.code, 1);
            EXPECT_TRUE(run.err.contains(why)) << run.err.toStdString();
        }
        // Where a writer exists, the tool must not have unblocked it.
        if (writer) {
            EXPECT_FALSE(writer->unblocked());
        }
    }

    const QString folder = tmp.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    bool made = false;
    (void)MakeOddFile(OddKind::Huge, QDir(folder).filePath("big.bmp"), made);
    ASSERT_TRUE(made);
    const ToolRun run = runSkinpack({"pack", folder, tmp.filePath("x.skin")});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("larger than "))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(tmp.filePath("x.skin")));
}

// Paths as the system gives them: a skin file, a folder and an output whose
// names are not valid UTF-8 (Latin-1 "é") are found and written under those
// names, not called missing.
TEST(StoredSkin, SkinpackTakesNamesAsTheirBytes)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray at = QFile::encodeName(tmp.path());
    // The byte 0xE9 alone is not valid UTF-8, so the file, folder and output names reach skinpack
    // only through runSkinpackBytes.
    const QByteArray file = at + "/caf\xE9.skin";
    const QByteArray stored = readFile(QStringLiteral(SKIN_FILE));
    ASSERT_TRUE(writeBytes(file, stored));

    const ToolRun list = runSkinpackBytes({"list", file}, tmp.path());
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    // list must report 35 entries under the byte name.
    EXPECT_TRUE(list.out.contains(QStringLiteral("35 entries"))) << list.out.toStdString();

    const QByteArray folder = at + "/dossier\xE9";
    const ToolRun unpack = runSkinpackBytes({"unpack", file, folder}, tmp.path());
    EXPECT_EQ(unpack.code, 0) << unpack.err.toStdString();
    // readBytes opens the unpacked description by its byte path.
    EXPECT_EQ(readBytes(folder + "/steel-grey.ini"), readFile(QStringLiteral(SKIN_FOLDER "/steel-grey.ini")));

    const QByteArray again = at + "/encore\xE9.skin";
    const ToolRun pack = runSkinpackBytes({"pack", folder, again}, tmp.path());
    EXPECT_EQ(pack.code, 0) << pack.err.toStdString();
    // Repacking from the byte-named folder must give the stored file back byte for byte.
    EXPECT_EQ(readBytes(again), stored);
}

// What is not a regular file is never packed nor written over in silence:
// a pipe or a folder in the folder stops the pack with its name; a pipe or
// a folder as the output is refused as not a regular file.
TEST(StoredSkin, SkinpackRefusesWhatIsNoRegularFileByName)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = tmp.filePath(QStringLiteral("skin"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder holds one real file, the description, so only the odd entry can fail the pack.
    ASSERT_TRUE(QFile::copy(QStringLiteral(SKIN_FOLDER "/steel-grey.ini"),
                            folder + QStringLiteral("/steel-grey.ini")));
    const QString out = tmp.filePath(QStringLiteral("out.skin"));
    for (const OddKind kind : {OddKind::Pipe, OddKind::Folder}) {
        SCOPED_TRACE(kind == OddKind::Pipe ? "a pipe" : "a folder");
        const QString odd = folder + QStringLiteral("/odd.bmp");
        bool made = false;
        const auto writer = MakeOddFile(kind, odd, made);
        ASSERT_TRUE(made);
        const ToolRun inside = runSkinpack({"pack", folder, out});
        EXPECT_EQ(inside.code, 1);
        // The error must name the odd path.
        EXPECT_TRUE(inside.err.contains(odd + QStringLiteral(": not a regular file")))
            << inside.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
        // Both remove and rmdir are tried, since the odd entry is either a pipe or a folder; the
        // one that does not fit does nothing.
        QFile::remove(odd);
        QDir().rmdir(odd);

        // The output itself is then made a pipe or a folder, and pack must refuse to write over
        // it, naming the path after "cannot write".
        const auto outWriter = MakeOddFile(kind, out, made);
        ASSERT_TRUE(made);
        const ToolRun onto = runSkinpack({"pack", folder, out});
        EXPECT_EQ(onto.code, 1);
        EXPECT_TRUE(
            onto.err.contains(QStringLiteral("cannot write ") + out + QStringLiteral(": not a regular file")))
            << onto.err.toStdString();
        QFile::remove(out);
        QDir().rmdir(out);
    }
}
