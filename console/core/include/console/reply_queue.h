#pragma once

// The frames waiting for the dispatcher, in arrival order, each with the link
// or server connection it came from (its source). A flood cannot make it grow
// without bound: once kFoldFrom entries wait, a frame the same as a waiting
// one of the same source (reader, instruction, data and status) joins it,
// which then stands for both (its count), unless that would put an event
// before a newer event of its source; once kMostWaiting entries wait, the
// oldest entry nothing waits for gives its place, whatever its kind, but
// never a command's own reply nor the newest card event of a reader (a
// source and a reader number). What was dropped is counted until its drop
// is said.

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <deque>
#include <map>
#include <utility>

class QObject;

class WaitingReplies
{
public:
    static constexpr qsizetype kFoldFrom = 64;
    static constexpr qsizetype kMostWaiting = 256;

    struct Entry {
        QByteArray frame;
        qint64 count = 1; // frames it stands for
        // Where it came from (null: not said); compared, never followed.
        const QObject* source = nullptr;
    };

    // A frame the reader sends of its own accord (a card event, passage
    // counters, a Bluetooth identifier): it answers no command.
    [[nodiscard]] static bool IsEvent(const QByteArray& frame);
    // The events a card reaction answers: an insertion, a removal, a
    // barcode, a Bluetooth identifier.
    [[nodiscard]] static bool IsCardEvent(const QByteArray& frame);

    // awaited: the reply a command waits for; it is kept whatever waits.
    void append(const QByteArray& frame, qint64 count = 1, bool awaited = false,
                const QObject* source = nullptr);
    void append(const Entry& entry) { append(entry.frame, entry.count, false, entry.source); }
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
    // A card event of that reader of that source waits.
    [[nodiscard]] bool holdsCardEventOf(const QObject* source, quint8 reader) const;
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
    using Reader = std::pair<quintptr, quint8>;  // source, reader number
    using Key = std::pair<quintptr, QByteArray>; // source, frame
    [[nodiscard]] static Reader readerOf(const Entry& e);
    [[nodiscard]] static Key keyOf(const Entry& e);
    // The waiting entry of that number, or end.
    std::deque<Waiting>::iterator find(quint64 number);
    // The entry a frame can join: the newest the same, when joining it puts
    // no event before a newer event of its source.
    Waiting* foldTarget(const Entry& e);
    // Drops the oldest entry nothing waits for that is not the newest card
    // event of its reader, counted; false when there is none.
    bool dropOldest();
    void forget(const Waiting& w);

    std::deque<Waiting> entries_;
    // The newest waiting entry of each frame of each source, by its number.
    QHash<Key, quint64> newest_;
    // The newest waiting card event of each reader, by its number.
    std::map<Reader, quint64> newestCard_;
    quint64 next_ = 0;
    // Frames dropped by instruction (-1: too short to have one).
    std::map<int, qint64> dropped_;
};
