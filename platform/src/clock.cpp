#include "platform/clock.h"

#include <QDateTime>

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

QTime LocalTimeNow()
{
    constexpr qint64 kMinuteMs = 60 * 1000;
    constexpr qint64 kDayMs = 24 * 60 * kMinuteMs;
    thread_local qint64 minute = -1;
    thread_local qint64 offsetMs = 0;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    if (utc / kMinuteMs != minute) {
        minute = utc / kMinuteMs;
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(utc).offsetFromUtc()) * 1000;
    }
    const qint64 local = ((utc + offsetMs) % kDayMs + kDayMs) % kDayMs;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(local));
}

} // namespace platform
