// The pool of logical timers driven by one timer.
#include "test_time.h"

#include "controls/ctl_application.h"
#include "controls/ctl_timer_pool.h"

#include "platform/pump_wait.h"

#include <gtest/gtest.h>

#include <QString>

#include <thread>

namespace
{

using Fired = std::vector<std::pair<quint16, qint32>>; // ident, count

TEST(CtlTimerPool, PassesFireTheTimersTheyAreDueFor)
{
    // Passes are driven by hand through FireDueTimers.
    TCTLTimerPool pool(nullptr, TCTLTimerPool::kMinIntervalHigh); // no real tick during the test
    Fired fired;
    pool.SetOnTimer([&](TCTLTimerPool* sender, quint16 ident, qint32 counter) {
        EXPECT_EQ(sender, &pool);
        fired.emplace_back(ident, counter);
    });
    std::vector<quint16> own;
    pool.AddTimer(1, 1);                                                            // every pass
    pool.AddTimer(2, 2, 2);                                                         // even passes, twice
    pool.AddTimer(3, 3, 0, [&](TCTLTimerPool&, quint16 id) { own.push_back(id); }); // its own handler
    // Arming sets the pass counter to 1, and each call to FireDueTimers runs that pass and then
    // counts up.
    pool.ArmWindowTimer(true);
    ASSERT_TRUE(pool.Active());
    ASSERT_EQ(pool.PassCounter(), 1);

    const Fired expected[] = {
        /* pass 1 */ {{1, 1}},
        /* pass 2 */ {{1, 2}, {2, 1}},
        /* pass 3 */ {{1, 3}},
        /* pass 4 */ {{1, 4}, {2, 2}},
        /* pass 5 */ {{1, 5}},
        /* pass 6 */ {{1, 6}}, // timer 2 reached its limit
    };
    for (int pass = 1; pass <= 6; ++pass) {
        SCOPED_TRACE(pass);
        fired.clear();
        pool.FireDueTimers();
        EXPECT_EQ(fired, expected[pass - 1]);
        EXPECT_EQ(pool.PassCounter(), pass + 1);
    }
    // Timer 3 fired on passes 3 and 6 through its own handler only and never reached OnTimer.
    EXPECT_EQ(own, (std::vector<quint16>{3, 3}));
    // Timer 2 is disabled after firing twice, leaving timers 1 and 3 enabled.
    EXPECT_EQ(pool.EnabledCount(), 2);
    EXPECT_EQ(pool.Timers()[2].count, 2);

    // While updating nothing fires and the passes stand still.
    pool.SetUpdating(true);
    fired.clear();
    pool.FireDueTimers();
    EXPECT_TRUE(fired.empty());
    // The counter stays at 7 while updating.
    EXPECT_EQ(pool.PassCounter(), 7);
    pool.SetUpdating(false);

    pool.RemoveAllTimers();
    // Removing every timer also disarms the pool.
    EXPECT_FALSE(pool.Active());
    EXPECT_TRUE(pool.Timers().empty());
}

TEST(CtlTimerPool, ArmingNeedsAnEnabledTimerAndATimerCapableThread)
{
    TCTLTimerPool pool(nullptr, 30);
    // With no enabled timer, arming leaves the pool inactive.
    pool.ArmWindowTimer(true);
    EXPECT_FALSE(pool.Active()); // nothing to drive
    EXPECT_EQ(pool.MinInterval(), 30);
    // The interval is clamped to 1 at the low end and to 65535 at the high end.
    pool.SetMinInterval(0);
    EXPECT_EQ(pool.MinInterval(), 1);
    pool.SetMinInterval(70000);
    EXPECT_EQ(pool.MinInterval(), 65535);

    // A thread without an event loop cannot run the pool's timer.
    std::string error;
    // A plain std::thread has no Qt event loop, so arming there throws ECTLOutOfResources with a
    // French message.
    std::thread bare([&] {
        TCTLTimerPool inThread;
        inThread.AddTimer(1, 1);
        try {
            inThread.ArmWindowTimer(true);
        } catch (const ECTLOutOfResources& e) {
            error = e.what();
        }
    });
    bare.join();
    EXPECT_EQ(error, "Pas assez de timers disponibles");
}

TEST(CtlTimerPool, TheDrivingTimerRunsTheTimersToTheirLimit)
{
    TCTLTimerPool pool(nullptr, 5);
    qint32 last = 0;
    pool.SetOnTimer([&](TCTLTimerPool*, quint16, qint32 counter) { last = counter; });
    pool.AddTimer(7, 1, 3);
    pool.ArmWindowTimer(true);
    EXPECT_EQ(platform::PumpWait::wait(TestMs(30000), [&] { return pool.EnabledCount() == 0; }),
              platform::PumpWait::Result::Done);
    // The counter passed to OnTimer reaches the limit of 3 before the timer is disabled.
    EXPECT_EQ(last, 3);
    // Disarming stops it; a timer added later fires only once armed again.
    pool.ArmWindowTimer(false);
    pool.AddTimer(8, 1);
    (void)platform::PumpWait::wait(50);
    // The timer added while disarmed has not fired after the wait.
    EXPECT_EQ(pool.Timers().back().count, 0);
}

TEST(CtlApplicationFields, DefaultsAndLogFileName)
{
    TCTLApplication app(QStringLiteral("/opt/orvan/console"));
    EXPECT_EQ(app.Mask(), QStringLiteral("#tdl"));
    EXPECT_EQ(app.Options(), 0x36);
    EXPECT_EQ(app.EditMode(), 1);
    EXPECT_EQ(app.EffectDelay(), 3);
    EXPECT_EQ(app.LastColor(), 0x1FFFFFFFu);
    EXPECT_EQ(app.LogMaxSize(), -1);
    EXPECT_EQ(app.StartTime(), 0);
    EXPECT_GT(app.PerformanceFrequency(), 0);
    ASSERT_NE(app.TimerPool(), nullptr);
    EXPECT_EQ(app.TimerPool()->MinInterval(), 50);
    EXPECT_FALSE(app.TimerPool()->Active());
    EXPECT_EQ(app.LogPrefix(), ppProgram);
    // With no name set, the log file is the executable's name plus ".LOG" beside the program.
    EXPECT_EQ(app.LogFileName(), ctl::ApplicationDirectory() + QStringLiteral("console.LOG"));

    const struct {
        const char* name;
        TCTLPathPrefix prefix;
        QString expected;
    } cases[] = {
        {"", ppFixed, QStringLiteral("/opt/orvan/console.LOG")},
        {"", ppProgram, ctl::ApplicationDirectory() + QStringLiteral("console.LOG")},
        {"/var/log/trace", ppFixed, QStringLiteral("/var/log/trace.LOG")},
        {"/var/log/trace.txt", ppProgram, ctl::ApplicationDirectory() + QStringLiteral("trace.txt")},
        {"trace.", ppFixed, QStringLiteral("trace.")},
    };
    // The same rules as for INI names apply: ".LOG" is added only when there is no extension,
    // "trace." keeps its dot, and ppProgram keeps only the file part.
    for (const auto& c : cases)
        EXPECT_EQ(TCTLApplication::LogFileNameFor(QString::fromLatin1(c.name), c.prefix,
                                                  QStringLiteral("/opt/orvan/console")),
                  c.expected)
            << c.name << " " << int(c.prefix);
}

} // namespace
