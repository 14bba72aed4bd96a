#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QTime>
#include <QtGlobal>

namespace platform
{

// Monotonic millisecond clock. The console reads time only through this, so
// tests can drive it.
class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary fixed origin; never goes backwards.
    [[nodiscard]] virtual qint64 nowMs() const = 0;
};

// The real clock (QElapsedTimer, monotonic).
class SteadyClock final : public Clock
{
public:
    SteadyClock();
    [[nodiscard]] qint64 nowMs() const override;

private:
    QElapsedTimer timer_;
};

// The local time of day, as QTime::currentTime() gives it, for log stamps.
// The offset from UTC is looked up once a minute: the system's lookup reads
// the time zone file each time, while the offset only ever changes on a whole
// minute.
[[nodiscard]] QTime LocalTimeNow();
// The local date and time the same way, as a date-time at that offset.
[[nodiscard]] QDateTime LocalDateTimeNow();

// A clock that moves only when told to.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(qint64 startMs = 0) : now_(startMs) {}
    [[nodiscard]] qint64 nowMs() const override { return now_; }
    void advance(qint64 ms) { now_ += ms; }
    void set(qint64 ms) { now_ = ms; }

private:
    qint64 now_;
};

} // namespace platform
