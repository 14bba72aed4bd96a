#pragma once

// The window as a long read/write run needs it once confirmed: the log goes
// on in a new file and the skin is switched off.
class LongRunHost
{
public:
    virtual ~LongRunHost() = default;
    virtual void longRunStarted() = 0;
};
