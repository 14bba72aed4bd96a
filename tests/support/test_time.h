#pragma once

// Time limits of the tests. A limit is a ceiling against a hang, never a
// measurement: ORVAN_TEST_TIME_FACTOR (a number from 1 to 100, default 1)
// multiplies every one, so a slow or busy machine can be given more time
// without editing the tests.

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <ctime>

inline double TestTimeFactor()
{
    static const double factor = [] {
        bool ok = false;
        const double f = qEnvironmentVariable("ORVAN_TEST_TIME_FACTOR").toDouble(&ok);
        return ok ? std::clamp(f, 1.0, 100.0) : 1.0;
    }();
    return factor;
}

// A ceiling of ms milliseconds, scaled by the factor.
inline int TestMs(int ms)
{
    return static_cast<int>(std::min<double>(ms * TestTimeFactor(), INT_MAX / 2));
}

// The reply time-out for a reader that answers every command: a loaded
// machine answers late, not never. A test that waits a time-out out on
// purpose sets a short one of its own.
inline int AnsweringReaderMs()
{
    return TestMs(10000);
}

// CPU time of the calling thread in nanoseconds: the work done, which a busy
// machine does not stretch as it does the wall clock.
inline qint64 ThreadCpuNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// CPU time of the whole process (every thread, ended ones included) in
// nanoseconds.
inline qint64 ProcessCpuNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The sanitizers make the same work some three times longer: a bound on CPU
// time for the optimised build, for the build this runs in.
inline qint64 CpuBoundMs(qint64 ms)
{
#if defined(__SANITIZE_ADDRESS__)
    return 4 * ms;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return 4 * ms;
#else
    return ms;
#endif
#else
    return ms;
#endif
}

// The longest stretch between two marks (a short timer's ticks: how long the
// event loop was held), in the calling thread's CPU time, the work it did,
// which a busy machine does not stretch, and in wall time, a ceiling against
// a hang only.
class TickGaps
{
public:
    void start()
    {
        wall_.start();
        cpu_ = ThreadCpuNs();
    }
    void mark()
    {
        longestMs_ = std::max(longestMs_, wall_.restart());
        const qint64 now = ThreadCpuNs();
        longestCpuMs_ = std::max(longestCpuMs_, (now - cpu_) / 1'000'000);
        cpu_ = now;
    }
    [[nodiscard]] qint64 longestMs() const { return longestMs_; }
    [[nodiscard]] qint64 longestCpuMs() const { return longestCpuMs_; }

private:
    QElapsedTimer wall_;
    qint64 cpu_ = 0;
    qint64 longestMs_ = 0;
    qint64 longestCpuMs_ = 0;
};
