#pragma once

// The frames waiting for the dispatcher, in arrival order. A flood cannot
// make it grow without bound: once kFoldFrom entries wait, a frame the same
// as a waiting one (reader, instruction, data and status) joins it, which
// then stands for both (its count); once kMostWaiting entries wait, a new
// frame takes the place of the oldest waiting event (a frame the reader sent
// of its own accord), and with no event waiting a frame no command waits for
// is dropped. A command's own reply is never dropped. What was dropped is
// counted until its drop is said.

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <deque>
#include <map>

class WaitingReplies
{
public:
    static constexpr qsizetype kFoldFrom = 64;
    static constexpr qsizetype kMostWaiting = 256;

    struct Entry {
        QByteArray frame;
        qint64 count = 1; // frames it stands for
    };

    // A frame the reader sends of its own accord (a card event, passage
    // counters, a Bluetooth identifier): it answers no command.
    [[nodiscard]] static bool IsEvent(const QByteArray& frame);

    // awaited: the reply a command waits for; it is kept whatever waits.
    void append(const QByteArray& frame, qint64 count = 1, bool awaited = false);
    WaitingReplies& operator<<(const QByteArray& frame)
    {
        append(frame);
        return *this;
    }
    Entry takeFirstEntry();
    QByteArray takeFirst() { return takeFirstEntry().frame; }
    [[nodiscard]] const QByteArray& operator[](qsizetype i) const
    {
        return entries_[std::size_t(i)].entry.frame;
    }
    [[nodiscard]] const Entry& entry(qsizetype i) const { return entries_[std::size_t(i)].entry; }
    [[nodiscard]] bool isEmpty() const { return entries_.empty(); }
    [[nodiscard]] qsizetype size() const { return qsizetype(entries_.size()); }
    void clear();
    // The log lines that say what was dropped since the last call, one per
    // instruction with its count; the counts start again.
    [[nodiscard]] QStringList takeDropLines();

private:
    struct Waiting {
        Entry entry;
        quint64 number = 0; // its place in the arrivals, counting from 0
        bool awaited = false;
    };
    // The waiting entry of that number, or null.
    Waiting* find(quint64 number);
    // Drops the oldest waiting event, counted; false when none waits.
    bool dropOldestEvent();
    void forget(const Waiting& w);

    std::deque<Waiting> entries_;
    // The newest waiting entry of each frame, by its number.
    QHash<QByteArray, quint64> newest_;
    quint64 next_ = 0;
    qsizetype events_ = 0; // waiting entries that are events
    // Frames dropped by instruction (-1: too short to have one).
    std::map<int, qint64> dropped_;
};
