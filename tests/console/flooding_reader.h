// A reader's module on loopback for the flood tests: it answers every
// command frame with a good reply, and floods when asked.
#pragma once

#include "link/frame_codec.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

// Sends `block` again and again for `ms`, never reading; with ms 0, sends it
// once, whole. False once the peer has gone.
inline bool FloodFor(int fd, const QByteArray& block, int ms)
{
    QElapsedTimer running;
    running.start();
    qsizetype at = 0;
    while (ms > 0 ? running.elapsed() < ms : at < block.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n =
            ::send(fd, block.constData() + at, size_t(block.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (n > 0)
            at = ms > 0 ? (at + n) % block.size() : at + n;
    }
    return true;
}

// Sends `frame` every `everyUs` microseconds for `ms`, or until `stop`.
// False once the peer has gone.
inline bool PaceFor(int fd, const QByteArray& frame, int everyUs, int ms, const std::atomic<bool>& stop)
{
    QElapsedTimer running;
    running.start();
    while (!stop && running.elapsed() < ms) {
        if (::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
            errno != EAGAIN && errno != EINTR)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(everyUs));
    }
    return true;
}

class FloodingReader
{
public:
    // Takes the listening socket (closed at the end).
    explicit FloodingReader(int listener) : listener_(listener)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~FloodingReader()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    FloodingReader(const FloodingReader&) = delete;
    FloodingReader& operator=(const FloodingReader&) = delete;

    // Floods with `block` for `ms` (0: sends it once); returns at once.
    // With `thenClose`, the connection closes after the flood.
    void flood(const QByteArray& block, int ms, bool thenClose = false)
    {
        std::lock_guard<std::mutex> lock(m_);
        block_ = block;
        floodMs_ = ms;
        closeAfter_ = thenClose;
        flooding_ = true;
    }
    // Sends `frame` every `everyUs` microseconds for `ms`, answering nothing
    // meanwhile, until stop(); returns at once.
    void pace(const QByteArray& frame, int everyUs, int ms)
    {
        std::lock_guard<std::mutex> lock(m_);
        block_ = frame;
        paceUs_ = everyUs;
        floodMs_ = ms;
        closeAfter_ = false;
        cut_ = false;
        flooding_ = true;
    }
    // Ends a paced stream, or the stream before the held reply, now.
    void stop() { cut_ = true; }
    // Answers the next command behind a stream: `block` again and again
    // until stop(), then `tail`, then the reply once release() is called.
    void holdNextReply(const QByteArray& block, const QByteArray& tail)
    {
        std::lock_guard<std::mutex> lock(m_);
        heldStream_ = block;
        heldTail_ = tail;
        cut_ = false;
        released_ = false;
    }
    void release() { released_ = true; }
    // Sends `block` right before its reply to the next command, so that it
    // comes while the command waits; with `head`, to the next command whose
    // instruction and parameters begin so.
    void floodBeforeNextReply(const QByteArray& block, const QByteArray& head = {})
    {
        std::lock_guard<std::mutex> lock(m_);
        beforeReply_ = block;
        beforeHead_ = head;
    }
    // The data and status of the reply to a command (in clear, FD reader Ins
    // P1 P2 P3 ...); by default no data, 0x90.
    using Answer = std::function<std::pair<QByteArray, quint8>(const QByteArray& command)>;
    void answerWith(Answer answer)
    {
        std::lock_guard<std::mutex> lock(m_);
        answer_ = std::move(answer);
    }
    [[nodiscard]] bool flooding() const { return flooding_; }
    [[nodiscard]] bool closed() const { return closed_; }

private:
    void run()
    {
        pollfd l{listener_, POLLIN, 0};
        while (!stop_ && ::poll(&l, 1, 100) <= 0) {
        }
        int fd = stop_ ? -1 : ::accept(listener_, nullptr, nullptr);
        QByteArray in;
        while (fd >= 0 && !stop_) {
            if (flooding_) {
                QByteArray block;
                int ms = 0;
                int paceUs = 0;
                bool close = false;
                {
                    std::lock_guard<std::mutex> lock(m_);
                    block = block_;
                    ms = floodMs_;
                    paceUs = std::exchange(paceUs_, 0);
                    close = closeAfter_;
                }
                (void)(paceUs > 0 ? PaceFor(fd, block, paceUs, ms, cut_) : FloodFor(fd, block, ms));
                in.clear();
                if (close) {
                    ::close(fd);
                    fd = -1;
                    closed_ = true;
                }
                flooding_ = false;
                continue;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buf[512];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            in.append(buf, n);
            // FD reader ins p1 p2 p3 data checksum, escaped; P3 counts the
            // data, but for a card read (0x11), where it counts the bytes read.
            const QByteArray clear = UnescapeFrame(in.mid(in.indexOf(char(kFrameStart))));
            const int dataSize = clear.size() >= 7 && quint8(clear[2]) != 0x11 ? quint8(clear[5]) : 0;
            if (clear.size() >= 7 && clear.size() >= 7 + dataSize) {
                std::pair<QByteArray, quint8> answer{{}, 0x90};
                QByteArray before;
                QByteArray stream;
                QByteArray tail;
                {
                    std::lock_guard<std::mutex> lock(m_);
                    if (answer_)
                        answer = answer_(clear);
                    if (clear.mid(2, beforeHead_.size()) == beforeHead_)
                        before = std::exchange(beforeReply_, {});
                    stream = std::exchange(heldStream_, {});
                    tail = std::exchange(heldTail_, {});
                }
                QByteArray body;
                body.append(clear[1]).append(clear[2]).append(char(answer.first.size()));
                body.append(answer.first).append(char(answer.second));
                const QByteArray reply = BuildFrame(body);
                if (!before.isEmpty())
                    (void)FloodFor(fd, before, 0);
                if (!stream.isEmpty()) {
                    while (!cut_ && !stop_ && FloodFor(fd, stream, 0)) {
                    }
                    (void)FloodFor(fd, tail, 0);
                    while (!released_ && !stop_)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                (void)::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
                in.clear();
            }
        }
        if (fd >= 0)
            ::close(fd);
    }

    int listener_;
    std::thread thread_;
    std::mutex m_;
    QByteArray block_;
    QByteArray beforeReply_;
    QByteArray beforeHead_;
    Answer answer_;
    QByteArray heldStream_;
    QByteArray heldTail_;
    int floodMs_ = 0;
    int paceUs_ = 0;
    bool closeAfter_ = false;
    std::atomic<bool> flooding_ = false;
    std::atomic<bool> closed_ = false;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> cut_ = false;
    std::atomic<bool> released_ = false;
};
