// Two copies of the real console: the second brings the first to the front
// and ends at once.
#include "platform/pump_wait.h"
#include "test_time.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTemporaryDir>

namespace
{

using platform::PumpWait;

QProcessEnvironment consoleEnvironment(const QString& runtimeDir, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               QStringLiteral("*.debug=false\norvan.console.main.info=true"));
    return env;
}

} // namespace

TEST(SingleInstance, SecondCopyActivatesTheFirstAndEnds)
{
    QTemporaryDir runtime; // mode 0700, as the runtime folder must be
    QTemporaryDir home;
    ASSERT_TRUE(runtime.isValid() && home.isValid());
    const QProcessEnvironment env = consoleEnvironment(runtime.path(), home.path());
    const QString socket = QDir(runtime.path()).filePath(QStringLiteral("ORVANCONSOLE.sock"));

    QProcess first;
    first.setProcessEnvironment(env);
    QByteArray firstErr;
    QObject::connect(&first, &QProcess::readyReadStandardError,
                     [&] { firstErr += first.readAllStandardError(); });
    QFileSystemWatcher watcher({runtime.path()});
    first.start(QStringLiteral(ORVANCONSOLE_PATH), {});
    ASSERT_TRUE(first.waitForStarted(TestMs(5000)));
    ASSERT_EQ(PumpWait::wait(TestMs(30000),
                             [&] { return QFile::exists(socket) || first.state() != QProcess::Running; }),
              PumpWait::Result::Done);
    ASSERT_EQ(first.state(), QProcess::Running) << firstErr.toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    second.start(QStringLiteral(ORVANCONSOLE_PATH), {});
    ASSERT_TRUE(second.waitForStarted(TestMs(5000)));
    ASSERT_EQ(PumpWait::wait(TestMs(30000), [&] { return second.state() == QProcess::NotRunning; }),
              PumpWait::Result::Done);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_LT(t.elapsed(), TestMs(35000));

    // The first copy got the request and runs on.
    EXPECT_EQ(PumpWait::wait(TestMs(5000), [&] { return firstErr.contains("activated by another copy"); }),
              PumpWait::Result::Done)
        << firstErr.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(3000)) {
        first.kill();
        first.waitForFinished(3000);
    }
}
