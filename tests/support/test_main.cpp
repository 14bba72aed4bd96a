// GoogleTest entry with a Qt application object, so tests can run event loops.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#ifdef ORVAN_X_TESTS
#include "x_display.h"
#endif

#ifdef ORVAN_GUI_TESTS
#include <QApplication>
using App = QApplication;
#else
using App = QCoreApplication;
#endif

namespace
{

// True when the application was asked to quit: a new event loop then ends
// before it handles anything.
bool quitPending()
{
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(0); });
    return probe.exec() != 0;
}

// A quit one test posts (a window closing as the last one, a lock on the
// event loop let go) is dropped once it ends, so that no later test handles
// it. A quit one test made stays for the rest of the process and ends every
// later pumped wait at once: when tests follow, that test fails, by name.
class OneTestsQuitStaysInIt final : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo& /*test*/) override
    {
        QCoreApplication::removePostedEvents(nullptr, QEvent::Quit);
        const bool last = ++ended_ == ::testing::UnitTest::GetInstance()->test_to_run_count();
        if (!quitSeen_ && !last && quitPending()) {
            quitSeen_ = true;
            ADD_FAILURE() << "this test asked the application to quit: every later pumped wait of this "
                             "process ends at once";
        }
    }
    int ended_ = 0;
    bool quitSeen_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#ifdef ORVAN_X_TESTS
    // The screen tests draw on an X server of their own.
    StartXDisplay();
#endif
    App app(argc, argv);
    // Neither a lock on the event loop let go nor the last window closing
    // asks the process to quit.
    QCoreApplication::setQuitLockEnabled(false);
#ifdef ORVAN_GUI_TESTS
    QApplication::setQuitOnLastWindowClosed(false);
#endif
    ::testing::UnitTest::GetInstance()->listeners().Append(new OneTestsQuitStaysInIt);
    return RUN_ALL_TESTS();
}
