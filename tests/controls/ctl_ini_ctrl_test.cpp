/*
 * Checks the INI control and its helper functions with GoogleTest under Qt, using fixture files
 * beside the program, in temporary folders, or in the registry store file. Each test builds a
 * fresh control, sets its prefix, target and file name or registry path, and then compares what
 * SectionExists, ReadSection, ReadString and related calls return. The registry fixture turns on
 * the QStandardPaths test mode so that storeFile points into a test location. It writes a known
 * store before each test and removes it afterwards. Several tests reread the store's bytes after
 * an operation, so the order of writing the fixture, acting and rereading matters.
 */
#include "controls/ctl_application.h"
#include "controls/ctl_crypt.h"
#include "controls/ctl_ini_ctrl.h"
#include "controls/ctl_utils.h"
#include "platform/codepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "full_disk.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

// Creates the parent folders first, then truncates and writes the bytes. An ASSERT inside a void
// helper returns only from the helper, so a failed open skips the write but lets the calling test
// go on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A missing or unreadable file reads as an empty array, so callers cannot tell it from an empty
// file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The console's way of reading a preset section.
QStringList loadPresets(TCTLIniCtrl& ini, const QString& section)
{
    QStringList values;
    // A missing section gives an empty list without listing any keys.
    if (!ini.SectionExists(section))
        return values;
    // Only the number of keys is used. Values are then read under "0", "1", … up to that count, so
    // a section of three keys named otherwise yields three empty strings.
    QStringList keys;
    ini.ReadSection(section, keys);
    for (int i = 0; i < keys.size(); ++i)
        values.append(ini.ReadString(section, QString::number(i), QString()));
    return values;
}

// While it lives, the thread has no capability to read or write past file
// permissions: the test then meets a file it cannot read even as root.
class WithoutPermissionOverride
{
public:
    // The version 3 header pairs with two data words covering capabilities 0–31 and 32–63. A pid
    // of 0 targets the calling thread. If capget fails, active_ stays false and nothing is
    // changed.
    WithoutPermissionOverride()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        // Both capabilities are numbered below 32, so clearing them in the effective set of the
        // first word is enough. The permitted set is kept, which lets the destructor raise them
        // again.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // The saved sets are restored only when lowering succeeded.
        active_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutPermissionOverride()
    {
        if (active_)
            syscall(SYS_capset, &header_, saved_);
    }
    // Copies are deleted so that the saved sets are restored exactly once.
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;
    [[nodiscard]] bool active() const { return active_; }

private:
    __user_cap_header_struct header_{};
    // Sets as they were before lowering. The destructor writes them back with the same header.
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

} // namespace

TEST(CtlHelpers, BlankAndBackslashRules)
{
    using namespace ctl;
    // Only spaces count as blank: a tab makes the string non-blank. A backslash is appended even
    // to empty or blank text. Removing it from a lone backslash leaves an empty string, and a
    // negative repeat count gives an empty string.
    EXPECT_TRUE(IsBlank(QString()));
    EXPECT_TRUE(IsBlank(QStringLiteral("   ")));
    EXPECT_FALSE(IsBlank(QStringLiteral(" \t ")));
    EXPECT_EQ(AddTrailingBackslash(QString()), QStringLiteral("\\"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("  ")), QStringLiteral("  \\"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("a\\")), QStringLiteral("a\\"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("a")), QStringLiteral("a\\"));
    EXPECT_EQ(RemoveTrailingBackslash(QStringLiteral("a\\")), QStringLiteral("a"));
    EXPECT_EQ(RemoveTrailingBackslash(QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_EQ(RemoveTrailingBackslash(QStringLiteral("\\")), QString());
    EXPECT_EQ(RepeatChar(3, QLatin1Char('x')), QStringLiteral("xxx"));
    EXPECT_EQ(RepeatChar(-2, QLatin1Char('x')), QString());
    // Tabs, control characters and the line break are trimmed from both ends, while the inner
    // space is kept.
    EXPECT_EQ(TrimText(QStringLiteral("\t\x01 ab c\r\n")), QStringLiteral("ab c"));
    EXPECT_TRUE(ApplicationDirectory().endsWith(QLatin1Char('/')));
    // With the flag, the program directory keeps its trailing separator; without it, the separator
    // is dropped. ppFixed has no directory at all.
    EXPECT_EQ(PathPrefixDirectory(ppProgram, true), ApplicationDirectory());
    EXPECT_EQ(PathPrefixDirectory(ppProgram, false) + QLatin1Char('/'), ApplicationDirectory());
    EXPECT_EQ(PathPrefixDirectory(ppFixed, true), QString());
    EXPECT_FALSE(LogonUserName().isEmpty());
}

TEST(CtlIniCtrl, Defaults)
{
    TCTLIniCtrl ini;
    EXPECT_TRUE(ini.Common());
    EXPECT_EQ(ini.IniPrefix(), ppWindows);
    EXPECT_EQ(ini.MaxEntries(), 16);
    EXPECT_EQ(ini.RegRoot(), rpCurrentUser);
    EXPECT_EQ(ini.Target(), itAuto);
    // The automatic target resolves to the registry on a fresh control.
    EXPECT_EQ(ini.WorkingTarget(), itRegistry);
    EXPECT_EQ(ini.EncKey(), 53917);
    EXPECT_FALSE(ini.Encoded());
    EXPECT_EQ(ini.CryptMode(), icmKey);
    EXPECT_EQ(ini.MemIniFile(), nullptr);
}

TEST(CtlIniCtrl, IniFileNameRules)
{
    struct Case {
        const char* given;
        const char* stored;
        const char* read; // file name looked up beside the executable
    };
    // ".INI" is added only when the file part has no dot. A dot in a folder name such as "conf.d"
    // does not count, and "presets." keeps its bare dot. With ppProgram only the part after the
    // last "\", "/" or drive "C:" is looked up beside the executable.
    const Case cases[] = {
        {"C:\\Conf\\presets", "C:\\Conf\\presets.INI", "presets.INI"},
        {"presets.ini", "presets.ini", "presets.ini"},
        {"presets", "presets.INI", "presets.INI"},
        {"presets.", "presets.", "presets."},
        {"/srv/conf/presets", "/srv/conf/presets.INI", "presets.INI"},
        {"conf.d/presets", "conf.d/presets.INI", "presets.INI"},
        {"C:\\conf.d\\presets.cfg", "C:\\conf.d\\presets.cfg", "presets.cfg"},
        {"C:presets", "C:presets.INI", "presets.INI"},
    };
    for (const auto& c : cases) {
        // A fresh control per case, so no earlier name or prefix carries over.
        TCTLIniCtrl ini;
        ini.SetIniPrefix(ppProgram);
        ini.SetIniFile(QString::fromUtf8(c.given));
        EXPECT_EQ(ini.IniFile(), QString::fromUtf8(c.stored)) << c.given;
        EXPECT_EQ(ini.IniFilePath(), ctl::ApplicationDirectory() + QString::fromUtf8(c.read)) << c.given;
    }

    // ppFixed keeps the name as it is.
    TCTLIniCtrl fixed;
    fixed.SetIniPrefix(ppFixed);
    fixed.SetIniFile(QStringLiteral("/srv/conf/presets"));
    EXPECT_EQ(fixed.IniFilePath(), QStringLiteral("/srv/conf/presets.INI"));

    // No name: the program's own name with ".INI", stored back.
    TCTLIniCtrl unnamed;
    unnamed.SetIniPrefix(ppProgram);
    // With no name set, the lookup uses the executable's file name plus ".INI", and IniFile then
    // reports that name.
    const QString own = QFileInfo(ctl::ExecutablePath()).fileName() + QStringLiteral(".INI");
    EXPECT_EQ(unnamed.IniFilePath(), ctl::ApplicationDirectory() + own);
    EXPECT_EQ(ctl::ExtractFileName(unnamed.IniFile()), own);
}

// The fixture presets.ini lies beside the test program; it is named the
// way the console's command line names it, with a folder and without
// extension, and found although its letter case differs.
TEST(CtlIniCtrl, PresetSectionsBesideTheProgram)
{
    TCTLIniCtrl ini;
    ini.SetIniPrefix(ppProgram);
    ini.SetTarget(itIniFile);
    // ppProgram drops the folder and ".INI" is added, so the fixture presets.ini is matched as
    // PRESETS.INI despite the different letter case.
    ini.SetIniFile(QStringLiteral("D:\\Elsewhere\\PRESETS"));
    ASSERT_EQ(ini.IniFilePath(), ctl::ApplicationDirectory() + QStringLiteral("PRESETS.INI"));

    EXPECT_EQ(loadPresets(ini, QStringLiteral("ZizoV6E")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Keys named otherwise than "0", "1": as many empty texts.
    EXPECT_EQ(loadPresets(ini, QStringLiteral("GrosQ6T")), (QStringList{QString(), QString()}));
    // Written in another letter case; value trimmed, one pair of quotes removed, empty value.
    EXPECT_EQ(loadPresets(ini, QStringLiteral("MiniQ6S")),
              (QStringList{QStringLiteral("12;34"), QStringLiteral("  quoted  "), QString()}));
    // Read by number, not in file order.
    EXPECT_EQ(loadPresets(ini, QStringLiteral("MiniQ6T")),
              (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_TRUE(loadPresets(ini, QStringLiteral("Absent")).isEmpty());
    // Keys listed in file order.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("MiniQ6T")),
              (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
    // Several keys in one reading: as ReadString key by key, the default for a missing one.
    const QStringList keys{QStringLiteral("0"), QStringLiteral("9"), QStringLiteral("1")};
    // The lower-case section name still matches MiniQ6T, and the absent key "9" takes the default
    // in its own position.
    EXPECT_EQ(ini.ReadStrings(QStringLiteral("miniq6t"), keys, QStringLiteral("d")),
              (QStringList{QStringLiteral("first"), QStringLiteral("d"), QStringLiteral("second")}));
    // The status reflects the last load, here a parse that succeeded.
    EXPECT_EQ(ini.LastLoadStatus(), IniDocument::LoadStatus::Loaded);
}

// Reads one after another parse the file once, yet each sees the file as
// it is now: rewritten in place at the same size, replaced, removed, or a
// pipe put in its place.
TEST(CtlIniCtrl, EachReadSeesTheFileAsItIsNow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TCTLIniCtrl ini;
    ini.SetIniPrefix(ppFixed);
    ini.SetTarget(itIniFile);
    ini.SetIniFile(dir.filePath(QStringLiteral("p.ini")));
    // True only when the file opened and every byte was written.
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
    };
    const auto read = [&] {
        return ini.ReadString(QStringLiteral("S"), QStringLiteral("0"), QStringLiteral("-"));
    };
    ASSERT_TRUE(write(QStringLiteral("p.ini"), "[S]\n0=a\n"));
    EXPECT_EQ(read(), QStringLiteral("a"));
    // The second read must return the same value from the already parsed content.
    EXPECT_EQ(read(), QStringLiteral("a"));
    // The new content has the same length as the old, so a check on size alone would miss the
    // change.
    ASSERT_TRUE(write(QStringLiteral("p.ini"), "[S]\n0=b\n")); // the same size
    EXPECT_EQ(read(), QStringLiteral("b"));
    // Renaming a new file over the path puts a different file at the same name.
    ASSERT_TRUE(write(QStringLiteral("next.ini"), "[S]\n0=c\n"));
    ASSERT_TRUE(
        QFile::rename(dir.filePath(QStringLiteral("p.ini")), dir.filePath(QStringLiteral("old.ini"))));
    ASSERT_TRUE(
        QFile::rename(dir.filePath(QStringLiteral("next.ini")), dir.filePath(QStringLiteral("p.ini"))));
    EXPECT_EQ(read(), QStringLiteral("c"));
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("p.ini"))));
    EXPECT_EQ(read(), QStringLiteral("-"));
    EXPECT_EQ(ini.LastLoadStatus(), IniDocument::LoadStatus::Missing);
    // A FIFO now sits at the path. Reads must report NotAFile and give the default.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("p.ini"))).constData(), 0600), 0);
    EXPECT_EQ(read(), QStringLiteral("-"));
    EXPECT_EQ(ini.LastLoadStatus(), IniDocument::LoadStatus::NotAFile);
}

TEST(CtlIniCtrl, MissingFileReadsEmpty)
{
    TCTLIniCtrl ini;
    ini.SetIniPrefix(ppProgram);
    ini.SetTarget(itIniFile);
    ini.SetIniFile(QStringLiteral("no-such-presets-file"));
    // A missing file gives no section, no keys and the default, with no exception.
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("ZizoV6E")));
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("ZizoV6E")).isEmpty());
    EXPECT_EQ(ini.ReadString(QStringLiteral("ZizoV6E"), QStringLiteral("0"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST(CtlIniCtrl, SectionMapping)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.ini"));
    // Main exists both shared and as bob.Main, while A exists only shared, which lets the per-user
    // mapping be seen.
    writeFile(path, "[Main]\nk=shared\n[bob.Main]\nk=bob's\n[A]\nk=a\n[Common]\nk=common\n");

    TCTLIniCtrl ini;
    ini.SetIniPrefix(ppFixed);
    ini.SetTarget(itIniFile);
    ini.SetIniFile(path);

    // A blank name before any read maps to "Common", after a read to the last section.
    EXPECT_EQ(ini.MapSection(QStringLiteral("  ")), QStringLiteral("Common"));
    // An empty section name reads from Common while no section has been read yet.
    EXPECT_EQ(ini.ReadString(QString(), QStringLiteral("k"), {}), QStringLiteral("common"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("k"), {}), QStringLiteral("a"));
    // After A was read, a blank name maps to A, so the control remembers the last section it read.
    EXPECT_EQ(ini.MapSection(QString()), QStringLiteral("A"));
    EXPECT_EQ(ini.ReadString(QString(), QStringLiteral("k"), {}), QStringLiteral("a"));

    // Per-user sections: reads go to bob.Main, the section test does not.
    ini.SetCommon(false);
    // Common off and a user set make reads and key listings go to "bob.Main".
    ini.SetUser(QStringLiteral("bob"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Main"), QStringLiteral("k"), {}), QStringLiteral("bob's"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Main")), QStringList{QStringLiteral("k")});
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Main")));
    // Only A exists, not bob.A: the section test finds it, the reads do not.
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("A")));
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("A")).isEmpty());
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("none")),
              QStringLiteral("none"));

    // With NetUser the prefix is the logon name.
    ini.SetNetUser(true);
    // NetUser replaces the user set earlier with the logon name.
    EXPECT_EQ(ini.User(), ctl::LogonUserName());
    EXPECT_EQ(ini.MapSection(QStringLiteral("Main")), ctl::LogonUserName() + QStringLiteral(".Main"));
}

TEST(CtlIniCtrl, EntryCounterLimits)
{
    TCTLIniCtrl ini;
    ini.SetMaxEntries(30);
    EXPECT_EQ(ini.MaxEntries(), 30);
    // Turning on the alpha counter lowers 30 to 26. Later larger values are clamped to 26, and
    // smaller ones are kept as they are.
    ini.SetAlphaCounter(true);
    EXPECT_EQ(ini.MaxEntries(), 26);
    ini.SetMaxEntries(30);
    EXPECT_EQ(ini.MaxEntries(), 26);
    ini.SetMaxEntries(20);
    EXPECT_EQ(ini.MaxEntries(), 20);
}

TEST(CtlIniCtrl, InMemoryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mem.INI"));
    writeFile(path, "[S]\nk=before\n");

    TCTLIniCtrl ini;
    ini.SetIniPrefix(ppFixed);
    ini.SetIniFile(path);
    // The target is chosen after the file name, so the memory copy is loaded from that path at
    // this point.
    ini.SetTarget(itMemIniFile);
    ASSERT_NE(ini.MemIniFile(), nullptr);

    // Loaded once: later changes on disk are not seen.
    writeFile(path, "[S]\nk=after\n");
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("S")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), {}), QStringLiteral("before"));

    // A new name renames the held file without reloading it.
    ini.SetIniFile(dir.filePath(QStringLiteral("other")));
    // The held file's name follows the same ".INI" rule as the file target.
    EXPECT_EQ(ini.MemIniFile()->fileName(), dir.filePath(QStringLiteral("other.INI")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), {}), QStringLiteral("before"));

    // Leaving the target frees it; the file target then reads the disk.
    ini.SetIniFile(path);
    ini.SetTarget(itIniFile);
    EXPECT_EQ(ini.MemIniFile(), nullptr);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), {}), QStringLiteral("after"));
}

TEST(CtlIniCtrl, EncipheredValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("enc.ini"));
    const quint16 key = 4242;
    // Enciphered bytes that cannot break an INI line, in both stored forms.
    QByteArray plain("secret");
    // The keyed form is the raw output of EncodeWithKey. The text form is the six-bit text
    // encoding of those keyed bytes.
    QByteArray keyed = ctl::EncodeWithKey(plain, key);
    // The fixture is only usable if these bytes cannot end a line, split key from value, or cut a
    // C string.
    ASSERT_FALSE(keyed.contains('\n') || keyed.contains('\r') || keyed.contains('=') || keyed.contains('\0'));
    // "broken" holds a value that the text mode cannot convert, so reading it must throw
    // ECTLConvertError.
    writeFile(path, "[S]\nkeyed=" + keyed + "\ntext=" + ctl::EncodeSixBitText(keyed) + "\nbroken=HF9S\n");

    TCTLIniCtrl ini;
    ini.SetIniPrefix(ppFixed);
    ini.SetTarget(itIniFile);
    ini.SetIniFile(path);
    ini.SetEncoded(true);
    ini.SetEncKey(key);

    ini.SetCryptMode(icmKey);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("keyed"), {}), QStringLiteral("secret"));
    // A missing key returns the default as given, not deciphered.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("missing"), QStringLiteral("plain default")),
              QStringLiteral("plain default"));

    ini.SetCryptMode(icmTextKey);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("text"), {}), QStringLiteral("secret"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("missing"), QStringLiteral("d\u00e9faut")),
              QStringLiteral("d\u00e9faut"));
    EXPECT_THROW((void)ini.ReadString(QStringLiteral("S"), QStringLiteral("broken"), {}), ECTLConvertError);

    // Round trips through the component for all three modes.
    const QString values[] = {QString(), QStringLiteral("abc"), QStringLiteral("caf\u00e9 = 1;2"),
                              QStringLiteral("\u00ff\u0081")};
    // Under icmCustom both handlers reverse the text, so encoding and then decoding gives back the
    // original.
    ini.SetOnEncodeString([](TCTLIniCtrl*, QString& d) { std::reverse(d.begin(), d.end()); });
    ini.SetOnDecodeString([](TCTLIniCtrl*, QString& d) { std::reverse(d.begin(), d.end()); });
    for (TCTLIniCryptMode mode : {icmKey, icmTextKey, icmCustom}) {
        ini.SetCryptMode(mode);
        // The values include empty text, "=" and ";", and characters above ASCII, to cover each
        // mode's conversion.
        for (const QString& v : values)
            EXPECT_EQ(ini.DecodeValue(ini.EncodeValue(v)), v) << int(mode) << " " << v.toStdString();
    }
    ini.SetCryptMode(icmCustom);
    EXPECT_EQ(ini.EncodeValue(QStringLiteral("abc")), QStringLiteral("cba"));
    // With no encode handler, custom mode leaves the value unchanged.
    ini.SetOnEncodeString({});
    EXPECT_EQ(ini.EncodeValue(QStringLiteral("abc")), QStringLiteral("abc"));
    ini.SetCryptMode(icmTextKey);
    EXPECT_EQ(ini.EncodeValue(QStringLiteral("abc")),
              QString::fromLatin1(ctl::EncodeSixBitText(ctl::EncodeWithKey("abc", key))));
}

class CtlRegistryStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Test mode makes storeFile point into a test location. The assertion below makes sure a
        // user's real store is never overwritten.
        QStandardPaths::setTestModeEnabled(true);
        file_ = TCTLRegIniFile::storeFile(rpCurrentUser);
        ASSERT_TRUE(file_.contains(QStringLiteral(".qttest")));
        // The store is INI text whose section names are key paths. "Implied" has no section of its
        // own, only the deeper "Implied\Leaf".
        writeFile(file_, "[Software\\Orvan\\Test]\nRoot1=r1\nRoot2=r2\n"
                         "[Software\\Orvan\\Test\\Presets]\nb=2\na=1\n"
                         "[Software\\Orvan\\Test\\Implied\\Leaf]\nx=1\n"
                         "[Software\\SpineTitle]\nt=by title\n");
    }
    void TearDown() override
    {
        // Test mode is turned off again, so later tests see the normal locations.
        QFile::remove(file_);
        QStandardPaths::setTestModeEnabled(false);
    }

    QString file_;
};

TEST_F(CtlRegistryStore, ReadsKeysBelowTheBasePath)
{
    TCTLIniCtrl ini;
    // The path is given in a different letter case from the store. The base path keeps it as given
    // and adds a backslash, while lookups ignore case.
    ini.SetRegPath(QStringLiteral("software\\orvan\\TEST"));
    ASSERT_EQ(ini.WorkingTarget(), itRegistry);
    EXPECT_EQ(ini.RegistryBasePath(), QStringLiteral("software\\orvan\\TEST\\"));

    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Presets")));
    // "implied" counts as existing because a deeper key lies under it.
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("implied")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Nothing")));
    // Keys are listed in store order, not sorted.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Presets")),
              (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("presets"), QStringLiteral("A"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Presets"), QStringLiteral("z"), QStringLiteral("d")),
              QStringLiteral("d"));

    // "#ROOT" reads the base key itself.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("#ROOT")),
              (QStringList{QStringLiteral("Root1"), QStringLiteral("Root2")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("#ROOT"), QStringLiteral("Root2"), {}), QStringLiteral("r2"));
    // "#ROOT" is not mapped, whatever its letter case.
    EXPECT_EQ(ini.MapSection(QStringLiteral("#root")), QStringLiteral("#root"));

    // Another root key is another store.
    ini.SetRegRoot(rpLocalMachine);
    // rpLocalMachine uses a different store file, where the fixture was not written, so the
    // default is returned.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Presets"), QStringLiteral("a"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST_F(CtlRegistryStore, MissingBaseKey)
{
    TCTLIniCtrl ini;
    ini.SetTarget(itRegistry);
    ini.SetRegPath(QStringLiteral("Software\\Orvan\\Missing"));
    // Read-only reads of a missing key give the default and create nothing.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("S")).isEmpty());
    // Neither read added the missing key to the store.
    EXPECT_FALSE(readFile(file_).contains("Missing"));
    // The section test opens the key with full access, which creates it.
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("S")));
    EXPECT_TRUE(readFile(file_).contains("[Software\\Orvan\\Missing]"));
    // The new key is empty, so reading the base key itself gives the default.
    EXPECT_EQ(ini.ReadString(QStringLiteral("#ROOT"), QStringLiteral("Root1"), QStringLiteral("d")),
              QStringLiteral("d"));
    // The earlier keys are still there.
    ini.SetRegPath(QStringLiteral("Software\\Orvan\\Test"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("#ROOT"), QStringLiteral("Root1"), {}), QStringLiteral("r1"));
}

// A store another program wrote in its own encoding gains the missing key in
// that encoding, after its bytes left as they were.
TEST_F(CtlRegistryStore, MissingBaseKeyKeepsTheStoreEncoding)
{
    const QString text =
        QStringLiteral("[Software\\Orvan\\Test]\r\nRoot1=r1\r\nNom=Soci\u00e9t\u00e9 \u20ac\r\n"
                       "[Software\\Orvan\\Test\\Presets]\r\na=1");
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    // The UTF-16LE store starts with the FF FE mark, the Windows-1252 store has no mark, and the
    // UTF-8 store starts with its EF BB BF mark.
    const QByteArray asUtf16 = QByteArray("\xFF\xFE") + QByteArray(utf16.encode(text));
    const QByteArray as1252 = platform::toWin1252(text);
    const QByteArray asUtf8 = "\xEF\xBB\xBF" + text.toUtf8();
    const struct {
        const char* what;
        QByteArray before;
        QString key;
        std::function<QByteArray(const QString&)> encode;
    } cases[] = {
        {"UTF-16LE", asUtf16, QStringLiteral("Software\\Orvan\\Soci\u00e9t\u00e9"),
         [&](const QString& s) { return QByteArray(utf16.encode(s)); }},
        {"Windows-1252", as1252, QStringLiteral("Software\\Orvan\\Soci\u00e9t\u00e9"), platform::toWin1252},
        {"UTF-8 with its mark", asUtf8,
         QStringLiteral("Software\\Orvan\\\u0421\u043b\u0443\u0436\u0431\u0430"),
         [](const QString& s) { return s.toUtf8(); }},
        {"Windows-1252 ending in a line break", as1252 + "\r\n", QStringLiteral("Software\\Orvan\\New"),
         platform::toWin1252},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both the registry target and the automatic target must write the same way.
        for (const TCTLIniTarget target : {itRegistry, itAuto}) {
            writeFile(file_, c.before);
            TCTLIniCtrl ini;
            ini.SetTarget(target);
            ini.SetRegPath(c.key);
            EXPECT_FALSE(ini.SectionExists(QStringLiteral("S")));
            const QByteArray after = readFile(file_);
            // A CRLF is put before the new section only when the store does not already end with
            // one in its own encoding.
            const QString lineEnd =
                c.before.endsWith(c.encode(QStringLiteral("\r\n"))) ? QString() : QStringLiteral("\r\n");
            // The old bytes come first unchanged, then "[key]\r\n" encoded as the store is.
            EXPECT_EQ(after,
                      c.before + c.encode(lineEnd + QLatin1Char('[') + c.key + QStringLiteral("]\r\n")));
            EXPECT_TRUE(TCTLRegIniFile(rpCurrentUser, true, c.key).isOpen());
            // Every earlier key reads as before.
            ini.SetRegPath(QStringLiteral("Software\\Orvan\\Test"));
            EXPECT_EQ(ini.ReadString(QStringLiteral("#ROOT"), QStringLiteral("Root1"), {}),
                      QStringLiteral("r1"));
            EXPECT_EQ(ini.ReadString(QStringLiteral("#ROOT"), QStringLiteral("Nom"), {}),
                      QStringLiteral("Soci\u00e9t\u00e9 \u20ac"));
            EXPECT_EQ(ini.ReadString(QStringLiteral("Presets"), QStringLiteral("a"), {}),
                      QStringLiteral("1"));
        }
    }
}

// A key the store's encoding cannot hold is not created: the store is left
// as it was rather than given a name that reads back as another.
TEST_F(CtlRegistryStore, KeyTheStoreEncodingCannotHoldIsNotCreated)
{
    const QByteArray before = "[Software\\Orvan\\Test]\nNom=Soci\xE9t\xE9\n";
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    // The trailing 'x' leaves an odd byte count, so the UTF-16 content ends in the middle of a
    // character.
    const QByteArray oddUtf16 =
        QByteArray("\xFF\xFE") + QByteArray(utf16.encode(QStringLiteral("[K]\nv=1"))) + 'x';
    const struct {
        const char* what;
        QByteArray bytes;
        QString key;
    } cases[] = {
        {"Windows-1252 store, Cyrillic key", before,
         QStringLiteral("Software\\\u0421\u043b\u0443\u0436\u0431\u0430")},
        {"UTF-16LE store cut in the middle of a character", oddUtf16, QStringLiteral("Software\\New")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file_, c.bytes);
        // Opening the key directly fails and gives a reason. Below, the store's bytes must be
        // unchanged.
        const TCTLRegIniFile reg(rpCurrentUser, false, c.key);
        EXPECT_FALSE(reg.isOpen());
        EXPECT_FALSE(reg.errorString().isEmpty());
        TCTLIniCtrl ini;
        ini.SetRegPath(c.key);
        EXPECT_FALSE(ini.SectionExists(QStringLiteral("S")));
        EXPECT_EQ(readFile(file_), c.bytes);
    }
}

TEST_F(CtlRegistryStore, StoreThatCannotBeReadIsNeverWrittenOver)
{
    const QByteArray before = readFile(file_);
    ASSERT_FALSE(before.isEmpty());
    const struct {
        const char* what;
        QByteArray appended;
        bool readable;
    } cases[] = {
        {"no read permission", {}, false},
        {"larger than an INI file may be", QByteArray(IniDocument::kMaxFileBytes, ';'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file_, before + c.appended);
        if (!c.readable)
            QFile::setPermissions(file_, QFile::WriteOwner);
        {
            const WithoutPermissionOverride asUser;
            // Either the capabilities were dropped or the test is not running as root. Otherwise
            // root could still read the write-only file.
            ASSERT_TRUE(asUser.active() || geteuid() != 0);
            // Opening a missing key with full access would add it to the store.
            const TCTLRegIniFile reg(rpCurrentUser, false, QStringLiteral("Software\\Orvan\\New"));
            EXPECT_FALSE(reg.isOpen());
            EXPECT_FALSE(reg.errorString().isEmpty());
            TCTLIniCtrl ini;
            ini.SetRegPath(QStringLiteral("Software\\Orvan\\New"));
            EXPECT_FALSE(ini.SectionExists(QStringLiteral("S")));
        }
        // Read permission is restored before the bytes are compared, and so that the next case and
        // TearDown can use the file.
        QFile::setPermissions(file_, QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(readFile(file_), before + c.appended);
    }
}

TEST_F(CtlRegistryStore, BlankPathUsesTheDefaultRegistryPath)
{
    const QString oldName = QCoreApplication::applicationName();
    // A blank registry path falls back to a path built from the application name, so the name is
    // set and restored afterwards.
    QCoreApplication::setApplicationName(QStringLiteral("SpineTitle"));
    TCTLIniCtrl ini;
    ini.SetRegPath(QStringLiteral("  "));
    EXPECT_EQ(ini.RegistryBasePath(), QStringLiteral("Software\\SpineTitle\\"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("#ROOT"), QStringLiteral("t"), {}), QStringLiteral("by title"));
    QCoreApplication::setApplicationName(oldName);
}

TEST(CtlRegistryFullDisk, AKeyNotCreatedOnAFullDiskLeavesTheStoreWhole)
{
    FullDisk disk;
    const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
    // The configuration home is moved onto the small disk, so storeFile lands there.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk.folder()));
    const QString file = TCTLRegIniFile::storeFile(rpCurrentUser);
    ASSERT_TRUE(file.startsWith(disk.folder()));
    // On the small disk the store and its new copy do not both fit: the disk
    // runs full on the way.
    const QByteArray old = "[Software\\Orvan\\Old]\n" + QByteArray(150000, ';') + "\nv=1\n";
    writeFile(file, old);
    if (!disk.onTmpfs())
        disk.fill();
    const TCTLRegIniFile opened(rpCurrentUser, false, QStringLiteral("Software\\Orvan\\New"));
    // The disk is freed before the checks, so rereading the store and listing the folder work.
    disk.free();
    EXPECT_FALSE(opened.isOpen());
    EXPECT_EQ(opened.errorString(),
              QStringLiteral("Impossible d'enregistrer le fichier %1 : %2").arg(file, disk.fullReason()));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    // Only the store is left in the folder, with no partial copy beside it.
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
    qputenv("XDG_CONFIG_HOME", oldHome);
}

TEST(CtlApplicationPaths, DefaultRegistryPath)
{
    // With no maker and no version, the path is "Software\" plus the name. With a blank name, the
    // executable path takes its place and the version follows. Each part ends in a backslash.
    EXPECT_EQ(TCTLApplication::DefaultRegistryPathFor({}, QStringLiteral("Console"),
                                                      QStringLiteral("/opt/x/console"), {}),
              QStringLiteral("Software\\Console\\"));
    EXPECT_EQ(TCTLApplication::DefaultRegistryPathFor(QStringLiteral("Maker"), QStringLiteral(" "),
                                                      QStringLiteral("/opt/x/console"),
                                                      QStringLiteral("2.1")),
              QStringLiteral("Software\\Maker\\/opt/x/console\\2.1\\"));
}
