// A FIFO where a file is expected, for the tests that check it is never
// waited for.
#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

// Opened for reading, a FIFO would block until a writer comes. While it
// runs, after a generous ceiling, this opens the write end now and then, so
// that a reader blocked there ends (and the test fails) instead of hanging.
class FifoWriter
{
public:
    explicit FifoWriter(QString path) : path_(std::move(path))
    {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_);
            if (cv_.wait_for(lock, std::chrono::seconds(30), [this] { return stop_; }))
                return;
            while (!stop_) {
                const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    unblocked_ = true;
                    ::close(fd);
                }
                cv_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; });
            }
        });
    }
    ~FifoWriter()
    {
        {
            const std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    // A reader was found blocked on the FIFO.
    [[nodiscard]] bool unblocked() const { return unblocked_; }

private:
    QString path_;
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::atomic<bool> unblocked_{false};
    std::thread thread_;
};
