#pragma once

#include "link/link.h"

#include <optional>

// A link for tests: it keeps what is written and delivers what a test
// makes arrive. A write can be made to fail or to fall short.
class FakeLink final : public Link
{
    Q_OBJECT
public:
    using Link::Link;

    bool open() override
    {
        if (!canOpen)
            return false;
        open_ = true;
        emit stateChanged(State::Open);
        return true;
    }
    void close() override
    {
        if (!open_)
            return;
        open_ = false;
        emit stateChanged(State::Closed);
    }
    [[nodiscard]] bool isOpen() const override { return open_; }
    qint64 write(const QByteArray& bytes) override
    {
        if (!open_)
            return -1;
        written.append(bytes);
        emit wrote(bytes);
        return writeResult.value_or(bytes.size());
    }
    [[nodiscard]] QList<QByteArray> packets(const QByteArray& frame) const override
    {
        if (packetSize < 1)
            return {frame};
        QList<QByteArray> out;
        for (qsizetype at = 0; at < frame.size(); at += packetSize)
            out.append(frame.mid(at, packetSize));
        return out;
    }

    // Bytes from the peer.
    void arrive(const QByteArray& bytes) { emit bytesArrived(bytes); }
    // Bytes from the peer that the link holds, as the system does for a link
    // read slowly, until handOn() hands the first `count` of them on.
    void hold(const QByteArray& bytes) { held += bytes; }
    void handOn(qsizetype count)
    {
        const QByteArray piece = held.left(count);
        held.remove(0, piece.size());
        countTaken(piece.size());
        if (!piece.isEmpty())
            emit bytesArrived(piece);
    }
    [[nodiscard]] qint64 heldBytes() const override { return open_ ? held.size() : 0; }

    bool canOpen = true;
    QList<QByteArray> written;
    // Count every write reports (e.g. -1 or a short one); none: the full count.
    std::optional<qint64> writeResult;
    // Frames go out in pieces of this size (0: whole).
    int packetSize = 0;
    QByteArray held;

signals:
    // After each write, so that a test can answer it.
    void wrote(const QByteArray& bytes);

private:
    bool open_ = false;
};
