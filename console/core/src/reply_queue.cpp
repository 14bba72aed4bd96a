#include "console/reply_queue.h"

#include <algorithm>

namespace
{

int instruction(const QByteArray& frame)
{
    return frame.size() > 2 ? static_cast<quint8>(frame[2]) : -1;
}

} // namespace

void WaitingReplies::append(const QByteArray& frame, qint64 count)
{
    count = std::max<qint64>(1, count);
    if (size() >= kFoldFrom) {
        const auto same = newest_.constFind(frame);
        if (same != newest_.cend()) {
            Entry& e = entries_[std::size_t(*same - entries_.front().number)].entry;
            e.count += count;
            return;
        }
        if (size() >= kMostWaiting) {
            dropped_[instruction(frame)] += count;
            return;
        }
    }
    newest_.insert(frame, next_);
    entries_.push_back({{frame, count}, next_++});
}

WaitingReplies::Entry WaitingReplies::takeFirstEntry()
{
    if (entries_.empty())
        return {};
    Waiting w = std::move(entries_.front());
    entries_.pop_front();
    const auto newest = newest_.find(w.entry.frame);
    if (newest != newest_.end() && *newest == w.number)
        newest_.erase(newest);
    return std::move(w.entry);
}

void WaitingReplies::clear()
{
    entries_.clear();
    newest_.clear();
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
