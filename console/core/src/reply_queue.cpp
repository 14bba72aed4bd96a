/*
 * Keeps the frames waiting to be handled in arrival order, each with a growing number, a repeat
 * count and whether a command awaits it as its reply. Two indexes follow the queue: one maps each
 * source and frame to its newest number, so a repeat can fold into it, and the other maps each
 * source and reader to its newest card event, which dropOldest skips. Past the bound, appending
 * drops the oldest unawaited entry and counts it by instruction until takeDropLines reports it.
 * Removals go through forget, so the indexes lose the numbers of removed entries.
 */
#include "console/reply_queue.h"

#include <algorithm>
#include <iterator>

namespace
{

int instruction(const QByteArray& frame)
{
    // The instruction is the frame's third byte; a frame of two bytes or fewer gives -1, which
    // takeDropLines reports as plain frames.
    return frame.size() > 2 ? static_cast<quint8>(frame[2]) : -1;
}

} // namespace

bool WaitingReplies::IsEvent(const QByteArray& frame)
{
    switch (instruction(frame)) {
    case 0x16: // card inserted
    case 0x17: // card removed
    case 0x18: // passage counters
    case 0x1B: // barcode
    case 0x1C: // Bluetooth identifier
        return true;
    default:
        return false;
    }
}

bool WaitingReplies::IsCardEvent(const QByteArray& frame)
{
    return IsEvent(frame) && instruction(frame) != 0x18;
}

WaitingReplies::Reader WaitingReplies::readerOf(const Entry& e)
{
    // The reader is the frame's second byte, or 0 when the frame is shorter, so all such short
    // frames of one source share one reader.
    return {reinterpret_cast<quintptr>(e.source),
            e.frame.size() > 1 ? static_cast<quint8>(e.frame[1]) : quint8(0)};
}

WaitingReplies::Key WaitingReplies::keyOf(const Entry& e)
{
    return {reinterpret_cast<quintptr>(e.source), e.frame};
}

std::deque<WaitingReplies::Waiting>::iterator WaitingReplies::find(quint64 number)
{
    // Numbers grow along the queue; dropped entries leave gaps.
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), number,
                                     [](const Waiting& w, quint64 n) { return w.number < n; });
    // A binary search works because entries are pushed with increasing numbers and erasing keeps
    // their order; the number of a dropped or taken entry gives end().
    return at != entries_.end() && at->number == number ? at : entries_.end();
}

WaitingReplies::Waiting* WaitingReplies::foldTarget(const Entry& e)
{
    const auto same = newest_.constFind(keyOf(e));
    if (same == newest_.cend())
        return nullptr;
    const auto at = find(*same);
    // An awaited entry is a command's own reply and never takes in other frames.
    if (at == entries_.end() || at->awaited)
        return nullptr;
    // An event keeps its place behind the newer events of its source: a card
    // put back after its removal is not the older of the two.
    if (IsEvent(e.frame) && std::any_of(std::next(at), entries_.end(), [&e](const Waiting& w) {
            return w.entry.source == e.source && IsEvent(w.entry.frame);
        }))
        return nullptr;
    return &*at;
}

void WaitingReplies::forget(const Waiting& w)
{
    const auto newest = newest_.find(keyOf(w.entry));
    if (newest != newest_.end() && *newest == w.number)
        newest_.erase(newest);
    const auto card = newestCard_.find(readerOf(w.entry));
    if (card != newestCard_.end() && card->second == w.number)
        newestCard_.erase(card);
}

bool WaitingReplies::dropOldest()
{
    const auto oldest = std::find_if(entries_.begin(), entries_.end(), [this](const Waiting& w) {
        if (w.awaited)
            return false;
        if (!IsCardEvent(w.entry.frame))
            return true;
        const auto newest = newestCard_.find(readerOf(w.entry));
        // A card event may go only once a newer card event of the same reader has replaced it in
        // newestCard_.
        return newest == newestCard_.end() || newest->second != w.number;
    });
    if (oldest == entries_.end())
        return false;
    dropped_[instruction(oldest->entry.frame)] += oldest->entry.count;
    forget(*oldest);
    entries_.erase(oldest);
    return true;
}

void WaitingReplies::append(const QByteArray& frame, qint64 count, bool awaited, const QObject* source)
{
    Entry e{frame, std::max<qint64>(1, count), source};
    // Folding starts at kFoldFrom entries: a repeat then adds its count to the queued copy instead
    // of taking a new place.
    if (size() >= kFoldFrom && !awaited) {
        if (Waiting* w = foldTarget(e)) {
            w->entry.count += e.count;
            return;
        }
    }
    // The newest card event of a reader stays: the one it follows may now go.
    const bool card = IsCardEvent(frame);
    if (card)
        newestCard_[readerOf(e)] = next_;
    // The oldest of what nothing waits for gives its place; with none, only
    // a command's own reply or a reader's newest card goes past the bound.
    if (size() >= kMostWaiting && !dropOldest() && !awaited && !card) {
        dropped_[instruction(frame)] += e.count;
        return;
    }
    // Insert replaces the earlier number for the same source and frame, so folding targets the
    // newest copy.
    newest_.insert(keyOf(e), next_);
    entries_.push_back({std::move(e), next_++, awaited});
}

WaitingReplies::Entry WaitingReplies::takeFirstEntry()
{
    if (entries_.empty())
        return {};
    Waiting w = std::move(entries_.front());
    entries_.pop_front();
    forget(w);
    return std::move(w.entry);
}

bool WaitingReplies::holdsCardEventOf(const QObject* source, quint8 reader) const
{
    return newestCard_.contains({reinterpret_cast<quintptr>(source), reader});
}

void WaitingReplies::clear()
{
    entries_.clear();
    newest_.clear();
    newestCard_.clear();
    dropped_.clear();
}

QStringList WaitingReplies::takeDropLines()
{
    QStringList lines;
    for (const auto& [ins, count] : dropped_) {
        // Instruction 0x1B, for example, gives "trames $1B".
        const QString what = ins < 0 ? QStringLiteral("trames")
                                     : QStringLiteral("trames $") +
                                           QStringLiteral("%1").arg(ins, 2, 16, QLatin1Char('0')).toUpper();
        lines << QStringLiteral("-file d'attente pleine : ") + what + QStringLiteral(" ignorées (x ") +
                     QString::number(count) + QLatin1Char(')');
    }
    dropped_.clear();
    return lines;
}
