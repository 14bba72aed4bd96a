#pragma once

// What the window does with a reply that came outside the runner's own wait
// (through the modules' UDP tunnel): a row of the timing table, then the
// dispatch of the replies queued meanwhile.

#include <QtGlobal>

class ReplyFollowUp
{
public:
    virtual void timeReply(int ins, qint64 ms) = 0;
    virtual void dispatchQueuedReplies() = 0;

protected:
    ~ReplyFollowUp() = default;
};
