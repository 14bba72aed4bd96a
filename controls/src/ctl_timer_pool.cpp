/*
 * Runs many logical timers from one QTimer that ticks every minInterval_ ms. On each pass, a timer
 * whose factor divides the pass number fires, bumps its count, and disables itself once a positive
 * limit is reached. ArmWindowTimer has to be called to start the ticks, and it restarts the pass
 * numbering at 1.
 */
#include "controls/ctl_timer_pool.h"

#include <QAbstractEventDispatcher>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcCtlTimerPool, "orvan.controls.timerpool")

namespace
{

// One more, wrapping to 0 instead of turning negative.
qint32 nextCount(qint32 n)
{
    return n == std::numeric_limits<qint32>::max() ? 0 : n + 1;
}

} // namespace

TCTLTimerPool::TCTLTimerPool(QObject* owner, int minInterval)
    : QObject(owner), minInterval_(std::clamp(minInterval, kMinIntervalLow, kMinIntervalHigh))
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TCTLTimerPool::tick);
}

TCTLTimerPool::~TCTLTimerPool()
{
    RemoveAllTimers();
}

void TCTLTimerPool::SetMinInterval(int ms)
{
    minInterval_ = std::clamp(ms, kMinIntervalLow, kMinIntervalHigh);
}

void TCTLTimerPool::AddTimer(quint16 ident, qint32 factor, qint32 limit, TimerHandler handler)
{
    LogicalTimer t;
    t.ident = ident;
    // A factor below 1 becomes 1, so that timer fires on every pass.
    t.factor = std::max(factor, 1);
    t.limit = limit;
    t.handler = std::move(handler);
    timers_.push_back(std::move(t));
}

int TCTLTimerPool::EnabledCount() const
{
    return int(
        std::count_if(timers_.begin(), timers_.end(), [](const LogicalTimer& t) { return t.enabled; }));
}

void TCTLTimerPool::ArmWindowTimer(bool on)
{
    // Always stops first, and starts again only when on is true and some timer is enabled.
    active_ = false;
    timer_.stop();
    if (!on || EnabledCount() == 0)
        return;
    if (!QAbstractEventDispatcher::instance(thread()))
        throw ECTLOutOfResources("Pas assez de timers disponibles");
    timer_.start(minInterval_);
    pass_ = 1;
    active_ = true;
}

void TCTLTimerPool::FireDueTimers()
{
    // While updating_ is set, a pass fires nothing and pass_ does not advance.
    if (updating_)
        return;
    // Handlers may add timers: index, not iterators.
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        LogicalTimer& t = timers_[i];
        // For example, with factor 3 and a 10 ms interval, the timer fires on passes 3, 6 and so
        // on, which is every 30 ms.
        if (!t.enabled || pass_ % t.factor != 0)
            continue;
        t.count = nextCount(t.count);
        if (t.limit > 0 && t.count >= t.limit)
            t.enabled = false;
        const quint16 ident = t.ident;
        const qint32 count = t.count;
        if (t.handler) {
            // The handler is copied because adding timers may reallocate timers_, and t is not
            // used after the call.
            const TimerHandler handler = t.handler;
            handler(*this, ident);
        } else if (onTimer_) {
            onTimer_(this, ident, count);
        }
    }
    pass_ = nextCount(pass_);
}

void TCTLTimerPool::RemoveAllTimers()
{
    ArmWindowTimer(false);
    while (!timers_.empty())
        timers_.pop_back();
}

void TCTLTimerPool::tick()
{
    // busy_ stops a tick that arrives while handlers are still running from running them again.
    if (busy_)
        return;
    busy_ = true;
    try {
        FireDueTimers();
    } catch (const std::exception& e) {
        // Left busy, as after an unhandled error of a handler.
        qCWarning(lcCtlTimerPool) << "timer handler failed:" << e.what();
        return;
    }
    busy_ = false;
}
