#pragma once

// The window's idle routine run at once: the waiting memo lines, then the
// idle tasks (replies, held card events, memo trimming, log saving).
class IdleRoutine
{
public:
    virtual ~IdleRoutine() = default;
    virtual void runIdleWork() = 0;
};
