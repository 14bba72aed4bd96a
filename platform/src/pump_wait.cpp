#include "platform/pump_wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace platform
{

namespace
{

struct ActiveWait {
    QEventLoop* loop;
    bool interrupted = false;
};

// Waits of the current thread, innermost last.
thread_local std::vector<ActiveWait*> activeWaits;
bool quitSeen = false;

void watchQuit()
{
    static bool connected = false;
    if (connected || !QCoreApplication::instance())
        return;
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { quitSeen = true; });
    // (aboutToQuit covers a quit that happens outside any wait.)
}

} // namespace

// One wait's loop and timer; kept by PumpWait::Reusable between its waits.
struct PumpWait::Reusable::Parts {
    // Waits up to this long end on time to the microsecond (see ExactTimer).
    static constexpr int kExactMaxMs = 100;

    // The event loop sleeps in poll() with a time-out rounded up to the next
    // millisecond, plus the system's slack, and counted from when it last
    // went to sleep: a short pause ends up to a millisecond late. A timer
    // file descriptor wakes it when the time is up.
    struct ExactTimer {
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
        bool armed = false;

        ~ExactTimer()
        {
            notifier.reset();
#ifdef __linux__
            if (fd >= 0)
                ::close(fd);
#endif
        }
    };

    QEventLoop loop;
    QTimer timer;
    bool timedOut = false;
    bool mayBeExact = false;
    std::unique_ptr<ExactTimer> exact;

    explicit Parts(bool reusable = false) : mayBeExact(reusable)
    {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, [this] {
            timedOut = true;
            loop.quit();
        });
    }

    // Arms the exact timer; false when there is none to arm.
    bool armExact(int timeoutMs)
    {
#ifdef __linux__
        if (!mayBeExact || timeoutMs > kExactMaxMs)
            return false;
        if (!exact) {
            exact = std::make_unique<ExactTimer>();
            exact->fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
            if (exact->fd < 0) {
                mayBeExact = false;
                exact.reset();
                return false;
            }
            // Left enabled: switching a notifier on and off wakes the loop.
            exact->notifier = std::make_unique<QSocketNotifier>(exact->fd, QSocketNotifier::Read);
            QObject::connect(exact->notifier.get(), &QSocketNotifier::activated, &loop, [this] {
                quint64 expirations = 0;
                (void)!::read(exact->fd, &expirations, sizeof expirations);
                if (!exact->armed)
                    return;
                exact->armed = false;
                timedOut = true;
                loop.quit();
            });
        }
        itimerspec at{};
        at.it_value.tv_sec = timeoutMs / 1000;
        at.it_value.tv_nsec = long(timeoutMs % 1000) * 1000000L;
        if (::timerfd_settime(exact->fd, 0, &at, nullptr) != 0)
            return false;
        exact->armed = true;
        return true;
#else
        (void)timeoutMs;
        return false;
#endif
    }

    void disarmExact()
    {
#ifdef __linux__
        if (!exact || !exact->armed)
            return;
        // Setting it again also drops an expiry not read yet.
        const itimerspec off{};
        (void)::timerfd_settime(exact->fd, 0, &off, nullptr);
        exact->armed = false;
#endif
    }

    Result run(int timeoutMs, const std::function<bool()>& done)
    {
        if (done && done())
            return Result::Done;
        if (quitSeen)
            return Result::Interrupted;
        if (timeoutMs == 0)
            return Result::TimedOut;
        watchQuit();

        ActiveWait self{&loop};
        activeWaits.push_back(&self);
        QDeadlineTimer deadline(timeoutMs > 0 ? QDeadlineTimer(timeoutMs, Qt::PreciseTimer)
                                              : QDeadlineTimer(QDeadlineTimer::Forever));
        bool conditionMet = false;

        QMetaObject::Connection blockHook;
        if (done) {
            auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
            if (dispatcher) {
                blockHook = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
                    // Only the innermost wait may end here: an outer one
                    // resumes when the inner returns.
                    if (!activeWaits.empty() && activeWaits.back() == &self && done()) {
                        conditionMet = true;
                        loop.quit();
                    }
                });
            }
        }

        Result result = Result::Interrupted;
        for (bool first = true;; first = false) {
            timedOut = false;
            conditionMet = false;
            if (timeoutMs > 0) {
                const int left = first ? timeoutMs : std::max(1, int(deadline.remainingTime()));
                if (!armExact(left))
                    timer.start(left);
            }
            // exec() returns non-zero when QCoreApplication::exit() ends all loops.
            const int rc = loop.exec(QEventLoop::AllEvents);
            timer.stop();
            disarmExact();

            if (done && done()) {
                result = Result::Done;
            } else if (self.interrupted) {
                result = Result::Interrupted;
            } else if (timedOut && rc == 0) {
                result = Result::TimedOut;
            } else if (conditionMet) {
                // The condition held, then an event undid it: wait on.
                if (deadline.hasExpired()) {
                    result = Result::TimedOut;
                } else {
                    continue;
                }
            } else {
                // Nothing of ours ended the loop: the application asked every
                // loop to exit. Remember it, so later waits return at once
                // until the main loop ends.
                quitSeen = true;
                result = Result::Interrupted;
            }
            break;
        }
        QObject::disconnect(blockHook);
        activeWaits.pop_back();
        return result;
    }
};

PumpWait::Result PumpWait::wait(int timeoutMs, const std::function<bool()>& done)
{
    Reusable::Parts parts;
    return parts.run(timeoutMs, done);
}

PumpWait::Reusable::Reusable() : parts_(std::make_unique<Parts>(true)) {}

PumpWait::Reusable::~Reusable() = default;

PumpWait::Result PumpWait::Reusable::wait(int timeoutMs, const std::function<bool()>& done)
{
    if (running_)
        return PumpWait::wait(timeoutMs, done);
    running_ = true;
    const Result r = parts_->run(timeoutMs, done);
    running_ = false;
    return r;
}

void PumpWait::interruptAll()
{
    for (ActiveWait* w : activeWaits) {
        w->interrupted = true;
        w->loop->quit();
    }
}

bool PumpWait::quitRequested()
{
    return quitSeen;
}

} // namespace platform
