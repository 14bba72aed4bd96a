#pragma once

#include <functional>
#include <memory>

namespace platform
{

// A pause that keeps the GUI thread alive: it runs a nested event loop until
// the condition holds, the time runs out, or the application is asked to quit.
// The condition is checked each time the event loop has handled its pending
// events and is about to sleep, so an idle wait costs no CPU and ends as soon
// as the event that satisfies it has been handled.
// A quit request (QCoreApplication::quit/exit) ends every nested wait and stays
// pending for the main loop.
class PumpWait
{
public:
    enum class Result { Done, TimedOut, Interrupted };

    // Waits up to timeoutMs (negative: no limit). Without a condition it simply
    // pumps messages for timeoutMs.
    static Result wait(int timeoutMs, const std::function<bool()>& done = {});

    // Ends every wait in progress on this thread with Interrupted.
    static void interruptAll();

    // True once the application has been asked to quit; waits then return at once.
    [[nodiscard]] static bool quitRequested();

    // The same wait with its event loop and timer kept from one wait to the
    // next (the command runner waits once per command). A wait started while
    // this one is running gets a loop of its own. Short time-outs (100 ms at
    // most) end on time rather than up to a millisecond late.
    class Reusable
    {
    public:
        Reusable();
        ~Reusable();
        Reusable(const Reusable&) = delete;
        Reusable& operator=(const Reusable&) = delete;

        Result wait(int timeoutMs, const std::function<bool()>& done = {});

    private:
        friend class PumpWait;
        struct Parts;
        std::unique_ptr<Parts> parts_;
        bool running_ = false;
    };
};

} // namespace platform
