/*
 * Tests the single-instance guard both across processes and inside one test process. Each
 * RuntimeFolder test points XDG_RUNTIME_DIR at a fresh temporary folder. Helper starts the
 * instance helper program with that same folder and an offscreen display, then reads its output
 * line by line, so two helpers see each other's lock while no other program does. The in-process
 * tests build TCTLApplication, TCTLOneInstance and TCTLLibraryStartup directly and check the
 * activation signal, the prompt text, the modes, the one-guard-per-program rule and what startup
 * creates and clears.
 */
#include "controls/ctl_application.h"
#include "controls/ctl_global_container.h"
#include "controls/ctl_ini_ctrl.h"
#include "controls/ctl_one_instance.h"
#include "controls/ctl_startup.h"
#include "platform/prompter.h"
#include "test_time.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// A ceiling against a hang: each helper is a sanitizer-built program
// starting a window, maybe on a loaded machine.
const int kWaitMs = TestMs(120000);

// Every test gets its own runtime folder, so no lock of a real program is seen.
class RuntimeFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        old_ = qgetenv("XDG_RUNTIME_DIR");
        // The old value is saved first so TearDown can put it back after each test.
        qputenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", old_); }

    QTemporaryDir dir_;
    QByteArray old_;
};

class Helper
{
public:
    // start() is not awaited; the first line() call blocks until output arrives, so a helper that
    // fails to start shows up as an empty line.
    Helper(const QString& program, const QString& runtime)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(env);
        process_.setProgram(program);
        process_.start();
    }
    ~Helper()
    {
        // A helper still running at scope end is killed and reaped, which leaves its lock without
        // cleanup; LockOfAnEndedCopyIsTakenOver relies on this.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kWaitMs);
        }
    }
    // Waits for one line of output.
    std::string line()
    {
        // The loop waits until a whole line is buffered. On timeout or process end it returns the
        // partial output, so the calling EXPECT shows the real text instead of hanging.
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(kWaitMs))
                return process_.readAll().toStdString();
        // trimmed() drops the line end, so results compare with plain words such as ready.
        return process_.readLine().trimmed().toStdString();
    }
    bool finished() { return process_.waitForFinished(kWaitMs); }
    int exitCode() const { return process_.exitCode(); }
    std::string rest() { return process_.readAll().trimmed().toStdString(); }

private:
    QProcess process_;
};

// The copy has the same code under another folder and file name, so whether two copies count as
// one program can only depend on the name.
QString copyHelper(const QString& dir, const QString& name)
{
    QString to = dir + QLatin1Char('/') + name;
    QFile::copy(QStringLiteral(INSTANCE_HELPER), to);
    return to;
}

} // namespace

using SingleInstance = RuntimeFolder;

TEST_F(SingleInstance, SecondCopyActivatesTheFirstAndEnds)
{
    Helper first(QStringLiteral(INSTANCE_HELPER), dir_.path());
    ASSERT_EQ(first.line(), "ready");

    // second is started only after first reported ready, so first already holds the lock.
    Helper second(QStringLiteral(INSTANCE_HELPER), dir_.path());
    // The second copy ends by itself before building a window, and rest() then collects all it
    // printed.
    ASSERT_TRUE(second.finished());
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.rest(), "second");

    // The first copy restored its minimised window and ended.
    EXPECT_EQ(first.line(), "activated minimized=0");
    ASSERT_TRUE(first.finished());
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(SingleInstance, NameCaseDoesNotMatterButTheNameDoes)
{
    QTemporaryDir bin;
    // Both copies sit in a separate folder; one name differs from the helper's only in letter
    // case, the other in spelling.
    const QString sameName = copyHelper(bin.path(), QStringLiteral("CTL_Instance_HELPER"));
    const QString otherName = copyHelper(bin.path(), QStringLiteral("ctl_other_helper"));

    Helper first(QStringLiteral(INSTANCE_HELPER), dir_.path());
    ASSERT_EQ(first.line(), "ready");

    // Another program name: not the same program.
    Helper other(otherName, dir_.path());
    // other is not treated as a second copy and keeps running until its Helper is destroyed.
    EXPECT_EQ(other.line(), "ready");

    // Same name in other letters, from another folder: the same program.
    Helper again(sameName, dir_.path());
    ASSERT_TRUE(again.finished());
    EXPECT_EQ(again.rest(), "second");
    EXPECT_EQ(first.line(), "activated minimized=0");
}

TEST_F(SingleInstance, LockOfAnEndedCopyIsTakenOver)
{
    {
        Helper first(QStringLiteral(INSTANCE_HELPER), dir_.path());
        ASSERT_EQ(first.line(), "ready");
        // killed without cleaning up when it goes out of scope
    }
    // next must start as a first instance even though the killed copy never cleaned up its lock.
    Helper next(QStringLiteral(INSTANCE_HELPER), dir_.path());
    EXPECT_EQ(next.line(), "ready");
}

TEST_F(SingleInstance, InProcessGuardActivatesTheHolder)
{
    const QString exe = dir_.path() + QStringLiteral("/Console");
    // holder is the first application object in this process. Its instance name comes from the
    // file name of exe in upper case, hence CONSOLE.
    auto holder = std::make_unique<TCTLApplication>(exe);
    ASSERT_FALSE(holder->PreviousInstance());
    EXPECT_EQ(holder->InstanceName(), QStringLiteral("CONSOLE"));
    QSignalSpy activated(holder.get(), &TCTLApplication::activationRequested);

    // A guard with no previous copy does nothing.
    {
        TCTLOneInstance guard;
        EXPECT_FALSE(guard.Loaded());
    }

    // later uses another folder and a lowercase name, yet it finds holder as the previous instance
    // and becomes the current Instance().
    TCTLApplication later(dir_.path() + QStringLiteral("/sub/console"));
    ASSERT_TRUE(later.PreviousInstance());
    ASSERT_EQ(TCTLApplication::Instance(), &later);

    const QString oldName = QCoreApplication::applicationName();
    // The prompt text quotes the application name, so it is set to Console for the check and
    // restored afterwards.
    QCoreApplication::setApplicationName(QStringLiteral("Console"));
    platform::ScriptedPrompter prompter;
    TCTLOneInstance guard;
    // In oiDefaultMessage mode, Loaded() shows one message through the scripted prompter and asks
    // holder to activate; the spy's wait runs the event loop until activationRequested arrives.
    guard.SetMode(oiDefaultMessage);
    guard.SetPrompter(&prompter);
    EXPECT_TRUE(guard.Loaded());
    ASSERT_EQ(prompter.count(QStringLiteral("message")), 1);
    EXPECT_EQ(prompter.asked().front().text, QStringLiteral("\"Console\" was already started..."));
    EXPECT_TRUE(activated.wait(kWaitMs));
    QCoreApplication::setApplicationName(oldName);

    // The custom handler takes the place of the activation.
    int custom = 0;
    guard.SetMode(oiCustom);
    // The handler adds 1 only when it is passed this very guard as sender.
    guard.SetOnCustom([&](TCTLOneInstance* sender) { custom += sender == &guard; });
    EXPECT_TRUE(guard.Loaded());
    EXPECT_EQ(custom, 1);

    // Switched off, the guard lets the program run.
    guard.SetEnabled(false);
    EXPECT_FALSE(guard.Loaded());
    // The posted quit requests are dropped here: the test loop is not running.
    QCoreApplication::removePostedEvents(QCoreApplication::instance());
}

// Creating a second guard while one is alive throws CTLEOneInstError and leaves LiveCount at 1.
TEST(OneInstanceGuard, SecondGuardInOneProgramFails)
{
    TCTLOneInstance first;
    EXPECT_EQ(TCTLOneInstance::LiveCount(), 1);
    EXPECT_EQ(first.Mode(), oiActivateOnly);
    EXPECT_TRUE(first.Enabled());
    try {
        TCTLOneInstance second;
        FAIL() << "a second guard was created";
    } catch (const CTLEOneInstError& e) {
        EXPECT_STREQ(e.what(), "TCTLOneInstance:\rAlready one TCTLOneInstance control in this project!");
    }
    EXPECT_EQ(TCTLOneInstance::LiveCount(), 1);
    // messageFor gives text for code 0 and an empty string for a code it has no text for, such as
    // 7.
    EXPECT_EQ(CTLEOneInstError::messageFor(QStringLiteral("X"), 0),
              QStringLiteral("X:\rInvalid owner (<>TForm) or second instance on a form"));
    EXPECT_EQ(CTLEOneInstError::messageFor(QStringLiteral("X"), 7), QString());
}

TEST_F(RuntimeFolder, ThemeSwitchWithoutVisualStyles)
{
    TCTLApplication app(QStringLiteral("/nonexistent/themes-test"));
    EXPECT_FALSE(app.ThemesSupported());
    EXPECT_TRUE(app.UseThemes());
    EXPECT_FALSE(app.ThemesInUse());
    // The option bits are compared as one number, so a change to any default bit fails here.
    EXPECT_EQ(app.Options(), 0x36);
    app.SetThemeSupport(true); // already the flag: nothing
    EXPECT_TRUE(app.UseThemes());
    app.SetThemeSupport(false);
    EXPECT_FALSE(app.UseThemes());
    app.SetThemeSupport(true); // not supported: refused
    EXPECT_FALSE(app.UseThemes());
    EXPECT_NE(app.IniCtrl(), nullptr);
    // The ini control is a Qt child of the application object and goes away with it.
    EXPECT_EQ(app.IniCtrl()->parent(), &app);
}

TEST_F(RuntimeFolder, LibraryStartupBuildsTheThemeManagerApplicationAndGlobalContainer)
{
    // No global container may exist beforehand; the checks after the block show that destroying
    // startup clears the theme manager, the application instance and the global container.
    ASSERT_EQ(GlobalContainer(), nullptr);
    {
        TCTLLibraryStartup startup(QStringLiteral("/nonexistent/startup-test"));
        EXPECT_NE(TCTLLibraryStartup::ThemeManager(), nullptr);
        EXPECT_EQ(TCTLApplication::Instance(), &startup.Application());
        ASSERT_NE(GlobalContainer(), nullptr);
        EXPECT_EQ(GlobalContainer()->ImageList()->ItemCount(), 0);
        EXPECT_EQ(GlobalContainer()->BitmapList()->ItemCount(), 0);
    }
    EXPECT_EQ(GlobalContainer(), nullptr);
    EXPECT_EQ(TCTLLibraryStartup::ThemeManager(), nullptr);
    EXPECT_EQ(TCTLApplication::Instance(), nullptr);
}
