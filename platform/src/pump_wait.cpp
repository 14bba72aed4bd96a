#include "platform/pump_wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <vector>

namespace platform {

namespace {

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
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { quitSeen = true; });
    // (aboutToQuit covers a quit that happens outside any wait.)
}

} // namespace

PumpWait::Result PumpWait::wait(int timeoutMs, const std::function<bool()>& done)
{
    if (done && done())
        return Result::Done;
    if (quitSeen)
        return Result::Interrupted;
    if (timeoutMs == 0)
        return Result::TimedOut;
    watchQuit();

    QEventLoop loop;
    ActiveWait self{&loop};
    activeWaits.push_back(&self);

    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    if (timeoutMs > 0) {
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        timer.start(timeoutMs);
    }

    QMetaObject::Connection blockHook;
    if (done) {
        auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
        if (dispatcher) {
            blockHook = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                         &loop, [&] {
                                             // Only the innermost wait may end here:
                                             // an outer one resumes when the inner returns.
                                             if (!activeWaits.empty() && activeWaits.back() == &self
                                                 && done())
                                                 loop.quit();
                                         });
        }
    }

    // exec() returns non-zero when QCoreApplication::exit() ends all loops.
    const int rc = loop.exec(QEventLoop::AllEvents);
    QObject::disconnect(blockHook);
    activeWaits.pop_back();

    if (done && done())
        return Result::Done;
    if (self.interrupted)
        return Result::Interrupted;
    if (timedOut && rc == 0)
        return Result::TimedOut;
    // Nothing of ours ended the loop: the application asked every loop to exit.
    // Remember it, so later waits return at once until the main loop ends.
    quitSeen = true;
    return Result::Interrupted;
}

void PumpWait::interruptAll()
{
    for (ActiveWait* w : activeWaits) {
        w->interrupted = true;
        w->loop->quit();
    }
}

bool PumpWait::quitRequested() { return quitSeen; }

} // namespace platform
