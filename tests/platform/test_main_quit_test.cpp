// The test entry keeps one test's quit from ending the next test's waits.
#include "platform/pump_wait.h"
#include "test_time.h"

#include <QCoreApplication>
#include <QEvent>
#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{

using platform::PumpWait;

// Run in this order: the first leaves a quit posted, as a window closing
// as the last one posts it while a main loop runs.
TEST(TestMainQuit, ALastWindowClosesAndAQuitIsLeftPosted)
{
    {
        QWidget window;
        window.show();
        ASSERT_TRUE(window.close());
    }
    EXPECT_EQ(PumpWait::wait(50, [] { return false; }), PumpWait::Result::TimedOut);
    EXPECT_FALSE(PumpWait::quitRequested());
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
}

TEST(TestMainQuit, BTheNextTestStillWaits)
{
    bool flag = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&flag] { flag = true; }, Qt::QueuedConnection);
    EXPECT_EQ(PumpWait::wait(5000, [&flag] { return flag; }), PumpWait::Result::Done);
    EXPECT_EQ(PumpWait::wait(50, [] { return false; }), PumpWait::Result::TimedOut);
    EXPECT_FALSE(PumpWait::quitRequested());
}

// Run by the next test in a process of their own.
TEST(TestMainQuit, DISABLED_QuitsTheApplication)
{
    QCoreApplication::exit(0);
}

TEST(TestMainQuit, DISABLED_RunsAfterIt)
{
    (void)PumpWait::wait(10);
}

// A test that makes the application quit fails by name.
TEST(TestMainQuit, CTheTestThatQuitsFails)
{
    QProcess self;
    self.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=TestMainQuit.DISABLED_QuitsTheApplication:"
                               "TestMainQuit.DISABLED_RunsAfterIt")});
    ASSERT_TRUE(self.waitForFinished(TestMs(30000)));
    const QByteArray out = self.readAllStandardOutput();
    EXPECT_NE(self.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  FAILED  ] TestMainQuit.DISABLED_QuitsTheApplication")) << out.toStdString();
    EXPECT_TRUE(out.contains("this test asked the application to quit")) << out.toStdString();
}

} // namespace
