#pragma once

// Time limits of the tests. A limit is a ceiling against a hang, never a
// measurement: ORVAN_TEST_TIME_FACTOR (a number from 1 to 100, default 1)
// multiplies every one, so a slow or busy machine can be given more time
// without editing the tests.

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

// CPU time of the whole process in nanoseconds: the work of every thread.
inline qint64 ProcessCpuNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}
