#pragma once

// Cuts the bytes a reader receives on one link into command frames.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace readersim
{

class CommandStream
{
public:
    using NoteSink = std::function<void(const QString&)>;
    explicit CommandStream(NoteSink notes = {}) : notes_(std::move(notes)) {}

    // Appends a chunk; returns the command frames it completed, unescaped
    // (FD reader Ins P1 P2 P3 data checksum). A frame is complete when it holds
    // 7 + P3 bytes. Bytes before a start byte are dropped; a start byte inside
    // a frame drops the unfinished frame and starts a new one.
    [[nodiscard]] QList<QByteArray> feed(const QByteArray& chunk);

    // Called when the link has been quiet for a while: a pending frame shorter
    // than its P3 announces is taken when its checksum is right (the console
    // sends the IP configuration with P3 = 0x20 and 20 data bytes).
    [[nodiscard]] QList<QByteArray> flushIdle();

    [[nodiscard]] bool hasPending() const { return !pending_.isEmpty(); }
    void clear() { pending_.clear(); }

    // Longest raw frame kept: 7 + 255 bytes, each possibly escaped.
    static constexpr qsizetype kMaxRawFrame = 2 * 262 + 1;

private:
    void note(const QString& text) const;

    QByteArray pending_; // raw bytes from a start byte on
    NoteSink notes_;
};

} // namespace readersim
