// The README's "Without hardware" route, in its order: the console started,
// the README's commands of step 2 run as written while the console runs, the
// readersim program started as step 3 writes it, the console's window driven
// by clicks. The commands come from README.md itself, run by sh with HOME a
// folder of the test's own; with XDG_CONFIG_HOME unset the route runs again in
// a copy of this program started with that environment. Runs in a network
// namespace of its own.
#include "test_console.h"
#include "test_time.h"
#include "ui_tfprincipale.h"

#include "platform/prompter.h"
#include "platform/pump_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// The shell blocks of the README's "Without hardware" section, in order,
// their indentation removed.
QStringList RouteCommands()
{
    QFile readme(QStringLiteral(ORVAN_README));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype from = text.indexOf(QLatin1String("\n## Without hardware\n"));
    const qsizetype to = text.indexOf(QLatin1String("\n## "), from + 1);
    if (from < 0)
        return {};
    static const QRegularExpression block(QStringLiteral("\n( *)```sh\n(.*?)\n *```"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QStringList blocks;
    for (const QRegularExpressionMatch& m : block.globalMatch(text.mid(from, to < 0 ? -1 : to - from))) {
        QStringList lines = m.captured(2).split(QLatin1Char('\n'));
        for (QString& line : lines) {
            qsizetype indent = 0;
            while (indent < m.capturedLength(1) && indent < line.size() && line[indent] == QLatin1Char(' '))
                ++indent;
            line.remove(0, indent);
        }
        blocks.append(lines.join(QLatin1Char('\n')));
    }
    return blocks;
}

// Set by the copy of this program that runs the route with XDG_CONFIG_HOME
// unset: its HOME, a folder of the test's own.
constexpr const char* kRouteHome = "ORVAN_ROUTE_HOME";

class WithoutHardware : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QProcess sim;
    std::unique_ptr<ConsoleApp> app;
    TfPrincipale* w = nullptr;
    platform::ScriptedPrompter prompter;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The user's own settings are never written: with XDG_CONFIG_HOME
        // unset, only in the copy given a HOME of its own.
        const QString home = qEnvironmentVariable(kRouteHome, dir.path());
        ASSERT_TRUE(qEnvironmentVariableIsSet("XDG_CONFIG_HOME") || home == QDir::homePath());
        const QStringList commands = RouteCommands();
        ASSERT_GE(commands.size(), 2) << "the route's shell blocks in " ORVAN_README;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);

        // The settings file the console program reads.
        NameConsoleApplication();
        app = StartConsole(FakeServices());
        w = app->window.get();
        w->Prompter = &prompter;
        StartNow(*w);

        // Step 2, as written.
        QProcess step2;
        step2.setProcessEnvironment(env);
        step2.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commands[0]});
        ASSERT_TRUE(step2.waitForFinished(TestMs(60000)));
        ASSERT_EQ(step2.exitCode(), 0) << commands[0].toStdString() << "\n"
                                       << step2.readAllStandardError().toStdString();
        // Step 3's start of the simulator, as written, from the program built here.
        const QString readersim = QStringLiteral("build-release/tools/readersim/readersim");
        QString start;
        for (const QString& line : commands[1].split(QLatin1Char('\n')))
            if (line.startsWith(readersim + QStringLiteral(" --pty-link ")))
                start = line.section(QLatin1Char('#'), 0, 0).mid(readersim.size());
        ASSERT_FALSE(start.isEmpty()) << commands[1].toStdString();
        sim.setProcessEnvironment(env);
        sim.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("exec '" READERSIM_PROGRAM "'") + start});
        ASSERT_TRUE(sim.waitForStarted(TestMs(120000)));
        QString out;
        ASSERT_TRUE(waitFor([&] {
            out += QString::fromLocal8Bit(sim.readAllStandardOutput());
            return out.contains(QLatin1String("control "));
        })) << out.toStdString();
    }
    void TearDown() override
    {
        app.reset();
        QSettings().remove(QStringLiteral("serial/extraPorts"));
        sim.terminate();
        sim.waitForFinished(TestMs(30000));
    }

    static bool waitFor(const std::function<bool()>& done)
    {
        return platform::PumpWait::wait(TestMs(120000), done) == platform::PumpWait::Result::Done;
    }
    Ui::TfPrincipale& ui() { return w->form(); }
    QString status() { return MemoText(*w, ui().MainMemo); }
    QStringList items() { return w->session().Readers.items(); }
    int versionsShown() { return status().count(QLatin1String("Info lecteur, version : Reader V 5.70")); }
};

// "COMs" ticked: the reader is listed and "Version" reads it.
TEST_F(WithoutHardware, ComsThenVersion)
{
    ASSERT_FALSE(ui().bVersion->isEnabled());
    QTest::mouseClick(ui().cbCom, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !items().isEmpty() && ui().bVersion->isEnabled(); }))
        << MemoText(*w, ui().MemoDebug).toStdString();
    EXPECT_EQ(items(), QStringList{QStringLiteral("com 301 - lecteur 1")});
    // The listing's reply starts a synchronisation of its own, a moment later.
    ASSERT_TRUE(waitFor([&] { return MemoText(*w, ui().MemoDebug).contains(QLatin1String("-Synchro OK")); }));

    QTest::mouseClick(ui().bVersion, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return versionsShown() == 1; })) << status().toStdString();
    EXPECT_EQ(w->session().VersionText, "Reader V 5.70");
}

// "Lect. IP" at 127.0.0.1 connects and lists the reader but leaves the reader
// buttons off, also with "Version auto" ticked.
TEST_F(WithoutHardware, LectIpLeavesVersionDisabled)
{
    for (const bool versionAuto : {false, true}) {
        if (versionAuto)
            QTest::mouseClick(ui().cbVersionAuto, Qt::LeftButton);
        prompter.answerText(QStringLiteral("127.0.0.1"));
        QTest::mouseClick(ui().JvLED4, Qt::LeftButton);
        EXPECT_TRUE(MemoText(*w, ui().MemoDebug).contains(QLatin1String("-Synchro OK")));
        EXPECT_TRUE(items().contains(QStringLiteral("IP - lecteur 1 (127.0.0.1)")));
        EXPECT_FALSE(ui().bVersion->isEnabled());
        EXPECT_EQ(versionsShown(), 0);
    }
}

// The route once more with XDG_CONFIG_HOME set elsewhere and unset: a copy of
// this program runs "COMs" then "Version" in that environment.
TEST(WithoutHardwareRoute, SettingsWhereverXdgConfigHomeSays)
{
    if (qEnvironmentVariableIsSet(kRouteHome))
        GTEST_SKIP() << "run by the route's copy";
    for (const bool xdgSet : {true, false}) {
        SCOPED_TRACE(xdgSet ? "XDG_CONFIG_HOME set" : "XDG_CONFIG_HOME unset");
        QTemporaryDir home;
        QTemporaryDir xdg;
        ASSERT_TRUE(home.isValid() && xdg.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QString::fromLatin1(kRouteHome), home.path());
        if (xdgSet)
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg.path());
        else
            env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        QProcess copy;
        copy.setProcessEnvironment(env);
        copy.setProcessChannelMode(QProcess::MergedChannels);
        copy.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=WithoutHardware.ComsThenVersion")});
        ASSERT_TRUE(copy.waitForFinished(TestMs(600000)));
        const QString out = QString::fromLocal8Bit(copy.readAll());
        EXPECT_EQ(copy.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test."))) << out.toStdString();
        const QString config = xdgSet ? xdg.path() : home.filePath(QStringLiteral(".config"));
        EXPECT_TRUE(QFile::exists(config + QStringLiteral("/Orvan/console.conf")));
        if (xdgSet) {
            EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral(".config/Orvan/console.conf"))));
        }
    }
}

} // namespace
