#pragma once

// The simulated readers on a thread of their own, so that the console's
// blocking waits (UDP tunnel, pings, connects) do not stop them.

#include "readersim/simulator.h"

#include <QThread>

#include <functional>
#include <memory>

class SimThread
{
public:
    explicit SimThread(const std::function<void(readersim::Simulator&)>& setup)
    {
        thread_.start();
        context_ = std::make_unique<QObject>();
        context_->moveToThread(&thread_);
        call([&](readersim::Simulator*& sim) {
            sim = new readersim::Simulator;
            setup(*sim);
        });
    }
    ~SimThread()
    {
        call([](readersim::Simulator*& sim) {
            delete sim;
            sim = nullptr;
        });
        QObject* c = context_.release();
        QMetaObject::invokeMethod(
            c, [c] { delete c; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    SimThread(const SimThread&) = delete;
    SimThread& operator=(const SimThread&) = delete;

    // Runs f on the simulator's thread and waits for it.
    void call(const std::function<void(readersim::Simulator*&)>& f)
    {
        QMetaObject::invokeMethod(
            context_.get(), [&] { f(sim_); }, Qt::BlockingQueuedConnection);
    }

    // Holds the simulator's thread for ms from now on, without waiting: a
    // reader slow to answer.
    void stall(int ms)
    {
        QMetaObject::invokeMethod(
            context_.get(), [ms] { QThread::msleep(static_cast<unsigned long>(ms)); }, Qt::QueuedConnection);
    }

private:
    QThread thread_;
    std::unique_ptr<QObject> context_;
    readersim::Simulator* sim_ = nullptr;
};
