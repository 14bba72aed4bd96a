#include "platform/pump_wait.h"
#include "test_time.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

using platform::PumpWait;

// A binary of its own: the quit stays pending for the rest of the process.
TEST(PumpWaitZQuit, QuitEndsTheWaitAndStaysPending)
{
    QTimer::singleShot(10, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(PumpWait::wait(2000, [] { return false; }), PumpWait::Result::Interrupted);
    EXPECT_TRUE(PumpWait::quitRequested());
    // At once: well before its own time-out.
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(PumpWait::wait(60000, [] { return false; }), PumpWait::Result::Interrupted);
    EXPECT_LT(t.elapsed(), TestMs(5000));
}

} // namespace
