// Named semaphores and program windows of the maker's other programs.
#include "platform/named_semaphore.h"
#include "platform/program_window.h"

#include <gtest/gtest.h>

namespace
{

TEST(NamedSemaphore, SystemNames)
{
    EXPECT_EQ(platform::SemaphoreSystemName("SEMMEZLO5"), "/SEMMEZLO5");
    EXPECT_EQ(platform::SemaphoreSystemName("a/b c"), "/a_b_c");
    EXPECT_EQ(platform::SemaphoreSystemName("../x"), "/.._x");
}

TEST(ProgramWindow, NamesDependOnClassAndTitle)
{
    using platform::ProgramWindow;
    EXPECT_EQ(ProgramWindow::socketName("TApplication", "MEZLO5"),
              ProgramWindow::socketName("TApplication", "MEZLO5"));
    EXPECT_NE(ProgramWindow::socketName("TApplication", "MEZLO5"),
              ProgramWindow::socketName("TApplication", "MEZLO6"));
    EXPECT_NE(ProgramWindow::socketName("TApplication", "X"), ProgramWindow::socketName("TForm", "X"));
    EXPECT_FALSE(ProgramWindow::socketName("T", "a/../b").contains('/'));
    EXPECT_FALSE(ProgramWindow::postQuit("TApplication", "nobody has this title 1234"));
}

} // namespace
