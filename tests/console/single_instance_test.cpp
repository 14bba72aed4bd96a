// Two copies of the real console: the second brings the first to the front
// and ends at once.
#include "platform/pump_wait.h"
#include "test_time.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace
{

using platform::PumpWait;

QProcessEnvironment consoleEnvironment(const QString& runtimeDir, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (runtimeDir.isEmpty()) {
        // As in a root or remote shell: the console finds a folder of its own.
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), home);
    } else {
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    }
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               QStringLiteral("*.debug=false\norvan.console.main.info=true"));
    return env;
}

} // namespace

// Each copy is a sanitizer-built console starting its window, maybe on a
// loaded machine: the waits are ceilings against a hang and end as soon as
// what they wait for is there. With XDG_RUNTIME_DIR unset, both copies meet
// in the folder the console makes, without a warning.
TEST(SingleInstance, SecondCopyActivatesTheFirstAndEnds)
{
    for (const bool runtimeSet : {true, false}) {
        SCOPED_TRACE(runtimeSet ? "XDG_RUNTIME_DIR set" : "XDG_RUNTIME_DIR unset");
        QTemporaryDir runtime; // mode 0700, as the runtime folder must be
        QTemporaryDir home;
        ASSERT_TRUE(runtime.isValid() && home.isValid());
        const QProcessEnvironment env =
            consoleEnvironment(runtimeSet ? runtime.path() : QString(), home.path());
        // The unset case's folder is named after the user: found, not guessed.
        auto socketThere = [&] {
            QString folder = runtime.path();
            if (!runtimeSet) {
                const QStringList made =
                    QDir(home.path()).entryList({QStringLiteral("runtime-*")}, QDir::Dirs);
                folder = made.isEmpty() ? QString() : home.filePath(made.first());
            }
            return !folder.isEmpty() &&
                   QFile::exists(QDir(folder).filePath(QStringLiteral("ORVANCONSOLE.sock")));
        };

        // The socket's file appearing is no event of this loop: a tick wakes
        // the wait to look.
        QTimer look;
        look.start(20);

        QProcess first;
        first.setProcessEnvironment(env);
        QByteArray firstErr;
        QObject::connect(&first, &QProcess::readyReadStandardError,
                         [&] { firstErr += first.readAllStandardError(); });
        first.start(QStringLiteral(ORVANCONSOLE_PATH), {});
        ASSERT_TRUE(first.waitForStarted(TestMs(120000)));
        ASSERT_EQ(PumpWait::wait(TestMs(120000),
                                 [&] { return socketThere() || first.state() != QProcess::Running; }),
                  PumpWait::Result::Done);
        ASSERT_EQ(first.state(), QProcess::Running) << firstErr.toStdString();

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(ORVANCONSOLE_PATH), {});
        ASSERT_TRUE(second.waitForStarted(TestMs(120000)));
        ASSERT_EQ(PumpWait::wait(TestMs(120000), [&] { return second.state() == QProcess::NotRunning; }),
                  PumpWait::Result::Done);
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        // It says on its terminal why it ended at once.
        const QByteArray secondErr = second.readAllStandardError();
        EXPECT_TRUE(secondErr.contains("already running: the running console was asked to come to the front"))
            << secondErr.toStdString();

        // The first copy got the request and runs on. Its window may still be
        // starting when the request comes: it is handled once its loop runs.
        EXPECT_EQ(
            PumpWait::wait(TestMs(120000), [&] { return firstErr.contains("activated by another copy"); }),
            PumpWait::Result::Done)
            << firstErr.toStdString();
        EXPECT_EQ(first.state(), QProcess::Running);
        EXPECT_FALSE(firstErr.contains("QStandardPaths")) << firstErr.toStdString();
        EXPECT_FALSE(secondErr.contains("QStandardPaths")) << secondErr.toStdString();

        first.terminate();
        if (!first.waitForFinished(3000)) {
            first.kill();
            first.waitForFinished(TestMs(30000));
        }
    }
}
