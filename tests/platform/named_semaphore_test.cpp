// Named semaphores and program windows of the maker's other programs.
#include "platform/named_semaphore.h"
#include "platform/program_window.h"
#include "test_time.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace
{

TEST(NamedSemaphore, SystemNames)
{
    // Each name gets a leading slash, and every '/' or space becomes '_': "a/b c" gives "/a_b_c",
    // while the dots of "../x" are kept, giving "/.._x".
    EXPECT_EQ(platform::SemaphoreSystemName("SEMMEZLO5"), "/SEMMEZLO5");
    EXPECT_EQ(platform::SemaphoreSystemName("a/b c"), "/a_b_c");
    EXPECT_EQ(platform::SemaphoreSystemName("../x"), "/.._x");
}

TEST(NamedSemaphore, ExistsWhileHeld)
{
    // A name of this process only: tests run side by side.
    const QString name = QStringLiteral("ORVAN_TEST_SEM_%1").arg(QCoreApplication::applicationPid());
    EXPECT_FALSE(platform::NamedSemaphoreExists(name));
    {
        // The holder keeps the semaphore only for its scope; once the block ends it is released
        // and the name no longer exists.
        platform::NamedSemaphoreHolder holder(name);
        ASSERT_TRUE(holder.isHeld());
        EXPECT_TRUE(platform::NamedSemaphoreExists(name));
    }
    EXPECT_FALSE(platform::NamedSemaphoreExists(name));
}

TEST(ProgramWindow, QuitReachesTheLiveWindowOnly)
{
    const QString title = QStringLiteral("fenetre de test %1").arg(QCoreApplication::applicationPid());
    platform::ProgramWindow first(QStringLiteral("TApplication"), title);
    ASSERT_TRUE(first.isListening());
    int quits = 0;
    // Counting the signals shows whether a quit reached one window once or reached more than one.
    QObject::connect(&first, &platform::ProgramWindow::quitRequested, [&] { ++quits; });
    // A second window of the same name does not take the first one's place.
    platform::ProgramWindow second(QStringLiteral("TApplication"), title);
    EXPECT_FALSE(second.isListening());
    EXPECT_TRUE(platform::ProgramWindow::postQuit(QStringLiteral("TApplication"), title));
    QElapsedTimer t;
    t.start();
    // The quit arrives through the event loop, so events are processed until one is counted or
    // TestMs(10000) has passed.
    while (quits == 0 && t.elapsed() < TestMs(10000))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Only the first window listens, so the count is exactly one.
    EXPECT_EQ(quits, 1);
}

TEST(ProgramWindow, NamesDependOnClassAndTitle)
{
    using platform::ProgramWindow;
    EXPECT_EQ(ProgramWindow::socketName("TApplication", "MEZLO5"),
              ProgramWindow::socketName("TApplication", "MEZLO5"));
    EXPECT_NE(ProgramWindow::socketName("TApplication", "MEZLO5"),
              ProgramWindow::socketName("TApplication", "MEZLO6"));
    EXPECT_NE(ProgramWindow::socketName("TApplication", "X"), ProgramWindow::socketName("TForm", "X"));
    // Even a title with path parts must give a name without '/'.
    EXPECT_FALSE(ProgramWindow::socketName("T", "a/../b").contains('/'));
    // postQuit returns false when no window listens under that class and title.
    EXPECT_FALSE(ProgramWindow::postQuit("TApplication", "nobody has this title 1234"));
}

} // namespace
