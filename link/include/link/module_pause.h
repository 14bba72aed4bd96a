#pragma once

#include "platform/pump_wait.h"

// The communication module's own pauses (after a reply frame, at the end of
// a Telnet session). Tests, fuzzers and benches give one of their own.
class ModulePause
{
public:
    virtual ~ModulePause() = default;
    virtual void wait(int ms) = 0;
};

// Waits ms milliseconds while the GUI thread keeps running.
class PumpPause final : public ModulePause
{
public:
    void wait(int ms) override
    {
        if (ms > 0)
            (void)loop_.wait(ms);
    }

private:
    platform::PumpWait::Reusable loop_;
};
