#include "platform/clock.h"

namespace platform
{

SteadyClock::SteadyClock()
{
    timer_.start();
}

qint64 SteadyClock::nowMs() const
{
    return timer_.elapsed();
}

} // namespace platform
