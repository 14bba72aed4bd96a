#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{

// Milliseconds from a to b across midnight.
int forward(const QTime& a, const QTime& b)
{
    const int d = a.msecsTo(b);
    return d < 0 ? d + 24 * 3600 * 1000 : d;
}

// A zone half an hour off the whole hours, so that a lost or doubled offset,
// or one taken in the wrong unit, shows.
TEST(LocalTimeNow, AgreesWithTheSystemsLocalTime)
{
    qputenv("TZ", "Asia/Kolkata");
    tzset();
    for (int i = 0; i < 3; ++i) {
        const QTime before = QTime::currentTime();
        const QTime now = platform::LocalTimeNow();
        const QTime after = QTime::currentTime();
        ASSERT_TRUE(now.isValid());
        EXPECT_LE(forward(before, now), forward(before, after));
        EXPECT_LE(forward(now, after), forward(before, after));

        const QDateTime earlier = QDateTime::currentDateTime();
        const QDateTime stamp = platform::LocalDateTimeNow();
        const QDateTime later = QDateTime::currentDateTime();
        // As the user reads it: the local date and time of day.
        const QDateTime shown(stamp.date(), stamp.time());
        EXPECT_LE(earlier, shown);
        EXPECT_LE(shown, later);
    }
}

} // namespace
