#include "console/reply_queue.h"

#include <algorithm>

namespace
{

int instruction(const QByteArray& frame)
{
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

WaitingReplies::Waiting* WaitingReplies::find(quint64 number)
{
    // Numbers grow along the queue; dropped events leave gaps.
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), number,
                                     [](const Waiting& w, quint64 n) { return w.number < n; });
    return at != entries_.end() && at->number == number ? &*at : nullptr;
}

void WaitingReplies::forget(const Waiting& w)
{
    const auto newest = newest_.find(w.entry.frame);
    if (newest != newest_.end() && *newest == w.number)
        newest_.erase(newest);
    if (IsEvent(w.entry.frame))
        --events_;
}

bool WaitingReplies::dropOldestEvent()
{
    if (events_ == 0)
        return false;
    const auto oldest = std::find_if(entries_.begin(), entries_.end(),
                                     [](const Waiting& w) { return IsEvent(w.entry.frame); });
    dropped_[instruction(oldest->entry.frame)] += oldest->entry.count;
    forget(*oldest);
    entries_.erase(oldest);
    return true;
}

void WaitingReplies::append(const QByteArray& frame, qint64 count, bool awaited)
{
    count = std::max<qint64>(1, count);
    if (size() >= kFoldFrom && !awaited) {
        const auto same = newest_.constFind(frame);
        if (same != newest_.cend()) {
            if (Waiting* w = find(*same); w && !w->awaited) {
                w->entry.count += count;
                return;
            }
        }
    }
    // The newest frames are kept: the oldest event gives its place; with none
    // waiting, only a command's own reply goes past the bound.
    if (size() >= kMostWaiting && !dropOldestEvent() && !awaited) {
        dropped_[instruction(frame)] += count;
        return;
    }
    newest_.insert(frame, next_);
    if (IsEvent(frame))
        ++events_;
    entries_.push_back({{frame, count}, next_++, awaited});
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

void WaitingReplies::clear()
{
    entries_.clear();
    newest_.clear();
    events_ = 0;
    dropped_.clear();
}

QStringList WaitingReplies::takeDropLines()
{
    QStringList lines;
    for (const auto& [ins, count] : dropped_) {
        const QString what = ins < 0 ? QStringLiteral("trames")
                                     : QStringLiteral("trames $") +
                                           QStringLiteral("%1").arg(ins, 2, 16, QLatin1Char('0')).toUpper();
        lines << QStringLiteral("-file d'attente pleine : ") + what + QStringLiteral(" ignorées (x ") +
                     QString::number(count) + QLatin1Char(')');
    }
    dropped_.clear();
    return lines;
}
