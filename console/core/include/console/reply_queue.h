#pragma once

// The frames waiting for the dispatcher, in arrival order. A flood cannot
// make it grow without bound: once kMostWaiting entries wait, a frame joins
// the newest waiting entry of its instruction, which then holds the newer
// frame and stands for both (its count).

#include <QByteArray>

#include <deque>

class WaitingReplies
{
public:
    static constexpr qsizetype kMostWaiting = 64;

    struct Entry {
        QByteArray frame;
        qint64 count = 1; // frames it stands for
    };

    void append(const QByteArray& frame, qint64 count = 1);
    WaitingReplies& operator<<(const QByteArray& frame)
    {
        append(frame);
        return *this;
    }
    Entry takeFirstEntry();
    QByteArray takeFirst() { return takeFirstEntry().frame; }
    [[nodiscard]] const QByteArray& operator[](qsizetype i) const { return entries_[std::size_t(i)].frame; }
    [[nodiscard]] const Entry& entry(qsizetype i) const { return entries_[std::size_t(i)]; }
    [[nodiscard]] bool isEmpty() const { return entries_.empty(); }
    [[nodiscard]] qsizetype size() const { return qsizetype(entries_.size()); }
    void clear() { entries_.clear(); }

private:
    std::deque<Entry> entries_;
};
