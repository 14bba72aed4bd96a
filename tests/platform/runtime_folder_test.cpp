// The runtime folder made when XDG_RUNTIME_DIR is missing: private, the same
// for every copy of the program, and refused when what is there is not the
// user's own folder.
#include "platform/runtime_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QStringList gMessages;

void Keep(QtMsgType, const QMessageLogContext&, const QString& text)
{
    gMessages << text;
}

mode_t ModeOf(const QString& path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class RuntimeFolder : public ::testing::Test
{
protected:
    QByteArray oldTmp = qgetenv("TMPDIR");
    QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    QtMessageHandler oldHandler = nullptr;

    void SetUp() override
    {
        gMessages.clear();
        oldHandler = qInstallMessageHandler(Keep);
    }
    void TearDown() override
    {
        qInstallMessageHandler(oldHandler);
        qputenv("TMPDIR", oldTmp);
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
    }
    // A temporary folder of its own, the runtime folder's path in it.
    static QString use(const QTemporaryDir& tmp)
    {
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        const passwd* pw = ::getpwuid(::geteuid());
        return tmp.filePath(QStringLiteral("runtime-") +
                            (pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid())));
    }
};

// Unset or empty: made with mode 0700, named in the variable; Qt finds it
// there without a warning, and the next copy meets the same folder, brought
// back to 0700 when it was opened meanwhile.
TEST_F(RuntimeFolder, MadePrivateWhenMissing)
{
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "unset");
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString expected = use(tmp);
        if (empty)
            qputenv("XDG_RUNTIME_DIR", QByteArray());
        else
            qunsetenv("XDG_RUNTIME_DIR");

        EXPECT_EQ(platform::EnsureRuntimeFolder(), expected);
        EXPECT_EQ(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")), expected);
        EXPECT_EQ(ModeOf(expected), mode_t(0700));
        EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), expected);
        EXPECT_TRUE(gMessages.isEmpty()) << gMessages.join(QLatin1Char('\n')).toStdString();

        ASSERT_EQ(::chmod(QFile::encodeName(expected).constData(), 0755), 0);
        qunsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(platform::EnsureRuntimeFolder(), expected);
        EXPECT_EQ(ModeOf(expected), mode_t(0700));
    }
}

// A value already set is kept as it is; nothing is made.
TEST_F(RuntimeFolder, SetValueKept)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString path = use(tmp);
    qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
    EXPECT_EQ(platform::EnsureRuntimeFolder(), QStringLiteral("/run/user/4242"));
    EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), QByteArray("/run/user/4242"));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// What stands at the path and is not the user's own folder is left alone:
// the variable stays unset.
TEST_F(RuntimeFolder, RefusedWhenNotTheUsersFolder)
{
    const struct {
        const char* what;
        std::function<bool(const QString& path, const QString& elsewhere)> make;
    } cases[] = {
        {"a link to a folder",
         [](const QString& path, const QString& elsewhere) {
             return QDir().mkpath(elsewhere) && QFile::link(elsewhere, path);
         }},
        {"a file",
         [](const QString& path, const QString&) {
             QFile f(path);
             return f.open(QIODevice::WriteOnly);
         }},
        {"another user's folder",
         [](const QString& path, const QString&) {
             // Only root can give a folder away; elsewhere the row is a folder
             // of ours the test cannot make foreign, and is skipped.
             return ::geteuid() == 0 && QDir().mkpath(path) &&
                    ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString path = use(tmp);
        if (!c.make(path, tmp.filePath(QStringLiteral("elsewhere"))))
            continue;
        const mode_t before = ModeOf(tmp.filePath(QStringLiteral("elsewhere")));
        qunsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(platform::EnsureRuntimeFolder(), QString());
        EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
        EXPECT_EQ(ModeOf(tmp.filePath(QStringLiteral("elsewhere"))), before);
    }
}

} // namespace
