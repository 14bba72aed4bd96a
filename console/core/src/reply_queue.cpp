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
    if (size() >= kMostWaiting) {
        const int ins = instruction(frame);
        const auto same = std::find_if(entries_.rbegin(), entries_.rend(),
                                       [ins](const Entry& e) { return instruction(e.frame) == ins; });
        if (same != entries_.rend()) {
            same->frame = frame;
            same->count += count;
            return;
        }
    }
    entries_.push_back({frame, count});
}

WaitingReplies::Entry WaitingReplies::takeFirstEntry()
{
    if (entries_.empty())
        return {};
    Entry e = std::move(entries_.front());
    entries_.pop_front();
    return e;
}
