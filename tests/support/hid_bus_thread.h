#pragma once

// The simulator's HID bus on a thread of its own, as the system's HID reader
// thread is beside the console: the console's calls wait for that thread,
// and the input reports the simulated readers send are queued for the
// console's thread from there, whatever the console's thread is doing.

#include "platform/hid_backend.h"
#include "readersim/simulated_hid_backend.h"
#include "readersim/simulator.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>
#include <utility>

class HidBusThread
{
public:
    HidBusThread()
    {
        anchor_.moveToThread(&thread_);
        thread_.start();
        run([this] { sim_ = std::make_unique<readersim::Simulator>(); });
    }
    ~HidBusThread()
    {
        run([this] {
            sim_.reset();
            anchor_.moveToThread(QCoreApplication::instance()->thread());
        });
        thread_.quit();
        thread_.wait();
    }
    HidBusThread(const HidBusThread&) = delete;
    HidBusThread& operator=(const HidBusThread&) = delete;

    // Runs `f` on the bus's thread and waits for it.
    template <class F> void run(F f) { QMetaObject::invokeMethod(&anchor_, f, Qt::BlockingQueuedConnection); }
    // The simulator: to be touched in run() only.
    [[nodiscard]] readersim::Simulator& sim() { return *sim_; }
    // The console's side of the bus; it goes before the bus does.
    [[nodiscard]] std::unique_ptr<platform::HidBackend> backend() { return std::make_unique<Side>(*this); }
    // Input reports queued for the console so far.
    [[nodiscard]] int reportsQueued() const { return queued_; }

    // The input reports stay on the bus until letThrough(): a reader whose
    // answer comes while the console's thread is busy.
    void holdBack()
    {
        run([this] { holding_ = true; });
    }
    // Queues the reports held back from the bus's thread; returns at once.
    void letThrough()
    {
        QMetaObject::invokeMethod(
            &anchor_,
            [this] {
                holding_ = false;
                for (const QByteArray& report : std::exchange(held_, {}))
                    arrive(report);
            },
            Qt::QueuedConnection);
    }

private:
    class Side final : public platform::HidBackend
    {
        // `f` on the simulator's HID backend, on the bus's thread.
        template <class F> auto call(F f) const
        {
            decltype(f(bus_.sim().hid())) result{};
            bus_.run([&] { result = f(bus_.sim().hid()); });
            return result;
        }

    public:
        explicit Side(HidBusThread& bus) : bus_(bus)
        {
            bus_.run([this] {
                bus_.side_ = this;
                readersim::FakeHidBackend* hid = bus_.sim().hid();
                connect(hid, &HidBackend::reportReceived, &bus_.anchor_,
                        [this](const QByteArray& report) { bus_.arrive(report); });
                connect(hid, &HidBackend::devicesChanged, this, &HidBackend::devicesChanged);
                connect(hid, &HidBackend::deviceError, this, &HidBackend::deviceError);
            });
        }
        ~Side() override
        {
            bus_.run([this] {
                QObject::disconnect(bus_.sim().hid(), nullptr, &bus_.anchor_, nullptr);
                QObject::disconnect(bus_.sim().hid(), nullptr, this, nullptr);
                bus_.side_ = nullptr;
            });
        }
        QList<DeviceInfo> enumerate() override
        {
            return call([](auto* hid) { return hid->enumerate(); });
        }
        bool open(const QString& path) override
        {
            return call([&path](auto* hid) { return hid->open(path); });
        }
        void close() override
        {
            (void)call([](auto* hid) {
                hid->close();
                return true;
            });
            dropQueued();
        }
        bool isOpen() const override
        {
            return call([](auto* hid) { return hid->isOpen(); });
        }
        int writeReport(const QByteArray& r) override
        {
            return call([&r](auto* hid) { return hid->writeReport(r); });
        }
        int outputReportLength() const override
        {
            return call([](auto* hid) { return hid->outputReportLength(); });
        }
        // From the bus's thread.
        void queue(const QByteArray& report) { queueReport(report); }

    private:
        HidBusThread& bus_;
    };

    // An input report on the bus's thread.
    void arrive(const QByteArray& report)
    {
        if (holding_) {
            held_.append(report);
        } else if (side_) {
            side_->queue(report);
            ++queued_;
        }
    }

    QThread thread_;
    QObject anchor_; // lives on the bus's thread: what run() goes through
    std::unique_ptr<readersim::Simulator> sim_;
    Side* side_ = nullptr;   // bus's thread only
    bool holding_ = false;   // bus's thread only
    QList<QByteArray> held_; // bus's thread only
    std::atomic<int> queued_{0};
};
