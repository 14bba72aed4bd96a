// The application's settings read file by file: the order QSettings() gives
// them, and each odd file set aside alone with its reason.
#include "platform/app_settings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace
{

// A user and a system settings folder of the test's own.
class SettingsFolders
{
public:
    SettingsFolders()
    {
        for (QTemporaryDir* d : {&user_, &system_}) {
            (void)QDir(d->path()).mkpath(org());
        }
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, user_.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, system_.path());
    }
    static QString org()
    {
        return QCoreApplication::organizationName().isEmpty() ? QStringLiteral("Unknown Organization")
                                                              : QCoreApplication::organizationName();
    }
    // Index 0 to 3: the user's own, the user's organisation's, the system's
    // own, the system's organisation's (QSettings' order).
    [[nodiscard]] QString file(int i) const
    {
        const QTemporaryDir& d = i < 2 ? user_ : system_;
        return i % 2 == 0 ? d.filePath(org() + QLatin1Char('/') + QCoreApplication::applicationName() +
                                       QStringLiteral(".conf"))
                          : d.filePath(org() + QStringLiteral(".conf"));
    }

private:
    QTemporaryDir user_;
    QTemporaryDir system_;
};

bool write(const QString& file, const QByteArray& text)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

TEST(AppSettings, FilesInQSettingsOrder)
{
    const SettingsFolders folders;
    QStringList expected;
    for (int i = 0; i < 4; ++i)
        expected << folders.file(i);
    EXPECT_EQ(platform::AppSettings::files(), expected);
}

// Each file gives the keys the ones before it lack; an odd file is set
// aside alone, the others still read.
TEST(AppSettings, EachOddFileSetAsideAlone)
{
    struct Case {
        const char* name;
        int odd;       // which file is odd, -1 none
        bool fifo;     // a pipe, else a huge file
        const char* a; // the value of k/a read
        const char* b; // of k/b
        const char* c; // of k/c
    };
    for (const Case& c : {Case{"all good", -1, false, "own", "org", "sys"},
                          Case{"the user's own huge", 0, false, "org", "org", "sys"},
                          Case{"the user's organisation's a pipe", 1, true, "own", "sys", "sys"},
                          Case{"the system's own huge", 2, false, "own", "org", "sysorg"}}) {
        SCOPED_TRACE(c.name);
        const SettingsFolders folders;
        const QByteArray texts[4] = {"[k]\na=own\n", "[k]\na=org\nb=org\n", "[k]\na=sys\nb=sys\nc=sys\n",
                                     "[k]\na=sysorg\nb=sysorg\nc=sysorg\n"};
        for (int i = 0; i < 4; ++i) {
            if (i != c.odd) {
                ASSERT_TRUE(write(folders.file(i), texts[i]));
            } else if (c.fifo) {
                ASSERT_EQ(::mkfifo(QFile::encodeName(folders.file(i)).constData(), 0600), 0);
            } else {
                QFile big(folders.file(i));
                ASSERT_TRUE(big.open(QIODevice::WriteOnly));
                ASSERT_TRUE(big.write(texts[i]) > 0 && big.resize(qint64(2) << 30));
            }
        }
        const platform::AppSettings read;
        EXPECT_EQ(read.values().value("k/a").toString(), c.a);
        EXPECT_EQ(read.values().value("k/b").toString(), c.b);
        EXPECT_EQ(read.values().value("k/c").toString(), c.c);
        QStringList files;
        for (int i = 0; i < 4; ++i)
            if (i != c.odd)
                files << folders.file(i);
        EXPECT_EQ(read.filesRead(), files);
        if (c.odd < 0) {
            EXPECT_TRUE(read.setAside().isEmpty());
            EXPECT_TRUE(read.notes().isEmpty());
            continue;
        }
        const QString why = c.fifo ? QStringLiteral("pas un fichier ordinaire")
                                   : QStringLiteral("fichier trop grand (plus de 1 Mio)");
        ASSERT_EQ(read.setAside().size(), 1);
        EXPECT_EQ(read.setAside().front().file, folders.file(c.odd));
        EXPECT_EQ(read.setAside().front().why, why);
        const QList<platform::AppSettings::Note> notes = read.notes();
        ASSERT_EQ(notes.size(), 2);
        EXPECT_EQ(notes[0].status,
                  QStringLiteral("Réglages ignorés, ") + why + QStringLiteral(" : ") + folders.file(c.odd));
        EXPECT_EQ(notes[1].status, QStringLiteral("Réglages lus dans : ") + files.join(QStringLiteral(", ")));

        // Said once: the same again says nothing; another reason is said.
        platform::AppSettingsNotes said;
        EXPECT_EQ(said.fresh(read).size(), 2);
        EXPECT_TRUE(said.fresh(platform::AppSettings()).isEmpty());
        QFile::remove(folders.file(c.odd));
        ASSERT_EQ(::mkfifo(QFile::encodeName(folders.file(c.odd)).constData(), 0600), 0);
        EXPECT_EQ(said.fresh(platform::AppSettings()).size(), c.fifo ? 0 : 2);
    }
}

// While Qt's dialog settings are private: Qt's own QtProject.conf is the
// copy (the system's too), the application's settings are still read from
// the real folders, a second one changes nothing, and what the dialogs
// wrote goes back to the user's file when it goes.
TEST(QtDialogSettings, PrivateWhileTheyLiveTheApplicationsStillReal)
{
    const SettingsFolders folders;
    const QString userQt = QFileInfo(folders.file(1)).dir().filePath(QStringLiteral("QtProject.conf"));
    const QString systemQt = QFileInfo(folders.file(3)).dir().filePath(QStringLiteral("QtProject.conf"));
    ASSERT_TRUE(write(userQt, "[FileDialog]\nhistory=a\n"));
    ASSERT_TRUE(write(systemQt, "[FileDialog]\nsidebarWidth=7\n"));
    ASSERT_TRUE(write(folders.file(0), "[serial]\nextraPorts=/dev/pts/9\n"));
    const QString qtFile = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    ASSERT_EQ(qtFile, userQt);
    {
        const platform::QtDialogSettings dialogs;
        EXPECT_TRUE(dialogs.setAside().isEmpty());
        {
            QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
            EXPECT_NE(qt.fileName(), userQt);
            EXPECT_EQ(qt.value(QStringLiteral("FileDialog/history")).toString(), QStringLiteral("a"));
            EXPECT_EQ(qt.value(QStringLiteral("FileDialog/sidebarWidth")).toInt(), 7);
            qt.setValue(QStringLiteral("FileDialog/history"), QStringLiteral("b"));
        }
        const platform::QtDialogSettings nested;
        EXPECT_NE(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName(), userQt);
        const platform::AppSettings own;
        EXPECT_EQ(own.filesRead(), QStringList{folders.file(0)});
        EXPECT_EQ(own.values().value(QStringLiteral("serial/extraPorts")).toString(),
                  QStringLiteral("/dev/pts/9"));
    }
    EXPECT_EQ(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName(), userQt);
    EXPECT_EQ(QSettings(userQt, QSettings::IniFormat).value(QStringLiteral("FileDialog/history")).toString(),
              QStringLiteral("b"));
    // The system's is never written.
    QFile system(systemQt);
    ASSERT_TRUE(system.open(QIODevice::ReadOnly));
    EXPECT_EQ(system.readAll(), QByteArray("[FileDialog]\nsidebarWidth=7\n"));
}

} // namespace
