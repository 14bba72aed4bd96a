#pragma once

// The timing area of the window: the "Chronos" tab on the session's timing
// table, asking through the window's prompter.

#include <memory>

struct AreaContext;
class TimingTab;

namespace platform
{
class Prompter;
}

class TimingArea final
{
public:
    explicit TimingArea(const AreaContext& context);
    ~TimingArea();
    TimingArea(const TimingArea&) = delete;
    TimingArea& operator=(const TimingArea&) = delete;

    // The filter list again from the table (start-up, the tab shown).
    void FillTimingFilter();

private:
    std::unique_ptr<platform::Prompter> prompter_; // asks through the window's prompter
    std::unique_ptr<TimingTab> tab_;
};
