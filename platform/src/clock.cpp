/*
 * Gives a monotonic millisecond count and the local time of day or date-time, asking Qt for the
 * UTC offset at most once a minute per thread.
 */
#include "platform/clock.h"

#include <QDateTime>

#include <limits>

namespace platform
{

SteadyClock::SteadyClock()
{
    timer_.start();
}

qint64 SteadyClock::nowMs() const
{
    return timer_.elapsed();
}

namespace
{

constexpr qint64 kMinuteMs = 60 * 1000;
constexpr qint64 kDayMs = 24 * 60 * kMinuteMs;

struct UtcNow {
    qint64 ms;
    int offsetS; // local offset from UTC
};

UtcNow utcNow()
{
    thread_local qint64 minute = std::numeric_limits<qint64>::min();
    thread_local int offsetS = 0;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    if (utc / kMinuteMs != minute) {
        minute = utc / kMinuteMs;
        offsetS = QDateTime::fromMSecsSinceEpoch(utc).offsetFromUtc();
    }
    return {utc, offsetS};
}

} // namespace

QTime LocalTimeNow()
{
    const UtcNow now = utcNow();
    // The double modulo keeps a time before the epoch within one day: -1000 ms at offset 0 gives
    // 86,399,000 ms, 23:59:59.
    const qint64 local = ((now.ms + qint64(now.offsetS) * 1000) % kDayMs + kDayMs) % kDayMs;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(local));
}

QDateTime LocalDateTimeNow()
{
    const UtcNow now = utcNow();
    return QDateTime::fromMSecsSinceEpoch(now.ms, Qt::OffsetFromUTC, now.offsetS);
}

} // namespace platform
