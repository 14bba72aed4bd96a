#include "platform/pump_wait.h"
#include "test_time.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <limits>
#include <thread>

namespace
{

using platform::PumpWait;

double cpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

TEST(PumpWait, EndsAsSoonAsTheConditionHolds)
{
    bool flag = false;
    // Timed from before the timer is started: the floor holds however long
    // the thread is kept from running in between.
    QElapsedTimer t;
    t.start();
    QTimer::singleShot(30, [&] { flag = true; });
    EXPECT_EQ(PumpWait::wait(TestMs(20000), [&] { return flag; }), PumpWait::Result::Done);
    EXPECT_LT(t.elapsed(), TestMs(10000)); // ended by the condition, long before the time-out
    EXPECT_GE(t.elapsed(), 30);
}

TEST(PumpWait, TimesOutAndRunsEventsMeanwhile)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(PumpWait::wait(120, [] { return false; }), PumpWait::Result::TimedOut);
    EXPECT_GE(t.elapsed(), 115);
    // Its events ran meanwhile (a busy machine may run fewer ticks than 12).
    EXPECT_GE(ticks, 1);
    // without a condition it is a plain pumping pause
    EXPECT_EQ(PumpWait::wait(20), PumpWait::Result::TimedOut);
}

TEST(PumpWait, AlreadyTrueReturnsAtOnce)
{
    EXPECT_EQ(PumpWait::wait(5000, [] { return true; }), PumpWait::Result::Done);
    EXPECT_EQ(PumpWait::wait(0, [] { return false; }), PumpWait::Result::TimedOut);
}

TEST(PumpWait, IdleWaitCostsNoCpu)
{
    const double before = cpuSeconds();
    EXPECT_EQ(PumpWait::wait(400, [] { return false; }), PumpWait::Result::TimedOut);
    EXPECT_LT(cpuSeconds() - before, 0.1);
}

TEST(PumpWait, NestedWaitsEndInOrder)
{
    bool inner = false;
    bool outer = false;
    PumpWait::Result innerResult = PumpWait::Result::TimedOut;
    QTimer::singleShot(10, [&] {
        // the outer condition becomes true while the inner wait runs
        QTimer::singleShot(10, [&] { outer = true; });
        QTimer::singleShot(40, [&] { inner = true; });
        innerResult = PumpWait::wait(2000, [&] { return inner; });
    });
    EXPECT_EQ(PumpWait::wait(2000, [&] { return outer; }), PumpWait::Result::Done);
    EXPECT_EQ(innerResult, PumpWait::Result::Done);
    EXPECT_TRUE(inner);
}

TEST(PumpWait, InterruptAllEndsEveryWait)
{
    PumpWait::Result innerResult = PumpWait::Result::Done;
    QTimer::singleShot(10, [&] {
        QTimer::singleShot(10, [] { PumpWait::interruptAll(); });
        innerResult = PumpWait::wait(TestMs(20000), [] { return false; });
    });
    QElapsedTimer t;
    t.start();
    // the outer wait was interrupted too
    EXPECT_EQ(PumpWait::wait(TestMs(20000), [] { return false; }), PumpWait::Result::Interrupted);
    EXPECT_EQ(innerResult, PumpWait::Result::Interrupted);
    EXPECT_LT(t.elapsed(), TestMs(5000)); // long before the time-outs
}

// One wait object serves wait after wait, and a wait begun inside it
// (a reply handler that sends again) still ends on its own terms.
TEST(PumpWait, ReusableWaitServesRepeatedAndNestedWaits)
{
    PumpWait::Reusable w;
    for (int round = 0; round < 3; ++round) {
        bool flag = false;
        QTimer::singleShot(10, [&] { flag = true; });
        EXPECT_EQ(w.wait(2000, [&] { return flag; }), PumpWait::Result::Done) << round;
    }
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(w.wait(30, [] { return false; }), PumpWait::Result::TimedOut);
    EXPECT_GE(t.elapsed(), 30);

    bool inner = false, outer = false;
    PumpWait::Result innerResult = PumpWait::Result::TimedOut;
    QTimer::singleShot(10, [&] {
        QTimer::singleShot(10, [&] { outer = true; });
        QTimer::singleShot(40, [&] { inner = true; });
        innerResult = w.wait(2000, [&] { return inner; });
    });
    EXPECT_EQ(w.wait(2000, [&] { return outer; }), PumpWait::Result::Done);
    EXPECT_EQ(innerResult, PumpWait::Result::Done);

    // A time-out left from an earlier wait does not end a later one early.
    bool late = false;
    QTimer::singleShot(60, [&] { late = true; });
    EXPECT_EQ(w.wait(2000, [&] { return late; }), PumpWait::Result::Done);
}

// A short pause ends on time even when the loop was busy as it began: the
// loop's own sleep, rounded up to the millisecond and counted from when it
// went to sleep, would make it end as late as the loop was busy, every time.
// Against the system's own sleep to the same end after the same busy start,
// in turns: a loaded machine wakes both late, so the best of each counts, and
// the turns go on (up to 400) until the best wait is within bounds. A wait
// late by the busy start every time never gets there.
TEST(PumpWait, ReusableShortWaitEndsOnTime)
{
    using namespace std::chrono;
    constexpr auto kBusy = microseconds(900);
    const auto busy = [kBusy] {
        const auto until = steady_clock::now() + kBusy;
        while (steady_clock::now() < until) {
        }
    };
    PumpWait::Reusable w;
    qint64 bestLateUs = std::numeric_limits<qint64>::max();
    qint64 bestSleepLateUs = std::numeric_limits<qint64>::max();
    const auto onTime = [&] {
        return bestLateUs < bestSleepLateUs + duration_cast<microseconds>(kBusy).count() / 2;
    };
    for (int round = 0; round < 400 && !(round >= 20 && onTime()); ++round) {
        QTimer::singleShot(0, busy);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(w.wait(10), PumpWait::Result::TimedOut);
        const qint64 ns = t.nsecsElapsed();
        EXPECT_GE(ns, 10'000'000);
        bestLateUs = std::min(bestLateUs, (ns - 10'000'000) / 1000);

        const auto start = steady_clock::now();
        busy();
        std::this_thread::sleep_until(start + milliseconds(10));
        const auto late = duration_cast<microseconds>(steady_clock::now() - start - milliseconds(10));
        bestSleepLateUs = std::min<qint64>(bestSleepLateUs, late.count());
    }
    EXPECT_TRUE(onTime()) << "best " << bestLateUs << " us late; the system's own sleep: " << bestSleepLateUs
                          << " us late at best";
}

// A condition that holds as the loop goes to sleep and no longer once the
// wait returns (an event undid it in between) is no quit: the wait goes on,
// and later waits of the process still wait.
TEST(PumpWait, ConditionUndoneBeforeTheWaitReturnsIsNoQuit)
{
    PumpWait::Reusable reusable;
    const std::function<PumpWait::Result(int, const std::function<bool()>&)> waits[] = {
        [](int ms, const std::function<bool()>& done) { return PumpWait::wait(ms, done); },
        [&reusable](int ms, const std::function<bool()>& done) { return reusable.wait(ms, done); },
    };
    for (const auto& wait : waits) {
        bool flag = false;
        QTimer::singleShot(20, [&flag] {
            flag = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&flag] { flag = false; }, Qt::QueuedConnection);
        });
        EXPECT_EQ(wait(300, [&flag] { return flag; }), PumpWait::Result::TimedOut);
        EXPECT_FALSE(PumpWait::quitRequested());
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(wait(50, [] { return false; }), PumpWait::Result::TimedOut);
        EXPECT_GE(t.elapsed(), 40);
    }
}

} // namespace
