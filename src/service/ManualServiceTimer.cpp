/*
 * Counts elapsed time against an interval and fires the handler only as advance moves time on.
 */
#include "service/ManualServiceTimer.h"

#include <utility>

namespace tarvik {

void ManualServiceTimer::setInterval(std::chrono::milliseconds interval)
{
    interval_ = interval;
}

void ManualServiceTimer::setHandler(std::function<void()> handler)
{
    handler_ = std::move(handler);
}

void ManualServiceTimer::setEnabled(bool enabled)
{
    // Only switching on from off restarts the count at zero; enabling an enabled timer keeps its
    // elapsed time.
    if (enabled && !enabled_)
        elapsed_ = std::chrono::milliseconds{0};
    enabled_ = enabled;
}

bool ManualServiceTimer::isEnabled() const
{
    return enabled_;
}

std::chrono::milliseconds ManualServiceTimer::interval() const
{
    return interval_;
}

void ManualServiceTimer::advance(std::chrono::milliseconds time)
{
    // A timer without a positive interval never fires.
    while (enabled_ && interval_.count() > 0 && elapsed_ + time >= interval_) {
        // With interval 100, elapsed 30 and time 250, the handler runs twice and 80 ms stay
        // elapsed.
        time -= interval_ - elapsed_;
        elapsed_ = std::chrono::milliseconds{0};
        if (handler_)
            handler_();
    }
    if (enabled_)
        elapsed_ += time;
}

} // namespace tarvik
