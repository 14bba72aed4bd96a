#include "platform/pump_wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <vector>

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
    QEventLoop loop;
    QTimer timer;
    bool timedOut = false;

    Parts()
    {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, [this] {
            timedOut = true;
            loop.quit();
        });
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
        timedOut = false;
        if (timeoutMs > 0)
            timer.start(timeoutMs);

        QMetaObject::Connection blockHook;
        if (done) {
            auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
            if (dispatcher) {
                blockHook = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
                    // Only the innermost wait may end here: an outer one
                    // resumes when the inner returns.
                    if (!activeWaits.empty() && activeWaits.back() == &self && done())
                        loop.quit();
                });
            }
        }

        // exec() returns non-zero when QCoreApplication::exit() ends all loops.
        const int rc = loop.exec(QEventLoop::AllEvents);
        QObject::disconnect(blockHook);
        timer.stop();
        activeWaits.pop_back();

        if (done && done())
            return Result::Done;
        if (self.interrupted)
            return Result::Interrupted;
        if (timedOut && rc == 0)
            return Result::TimedOut;
        // Nothing of ours ended the loop: the application asked every loop to
        // exit. Remember it, so later waits return at once until the main loop ends.
        quitSeen = true;
        return Result::Interrupted;
    }
};

PumpWait::Result PumpWait::wait(int timeoutMs, const std::function<bool()>& done)
{
    Reusable::Parts parts;
    return parts.run(timeoutMs, done);
}

PumpWait::Reusable::Reusable() : parts_(std::make_unique<Parts>()) {}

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
