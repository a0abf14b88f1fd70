#pragma once

#include <chrono>
#include <functional>

#include "sdk/RecordTime.h"

namespace tarvik::sim {

// The simulated terminal's clock: the local time of the computer it runs on, moved by however far
// it was set away from it. It knows no time zone, as a terminal's does not.
class TerminalClock {
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    explicit TerminalClock(std::chrono::seconds offset = {}, Now now = std::chrono::system_clock::now);

    protocol::RecordTime Read() const;
    // False, and the clock unchanged, for a date that no calendar has.
    bool Set(const protocol::RecordTime& time);

    // How far the clock is ahead of the computer's local time.
    std::chrono::seconds Offset() const { return offset_; }

private:
    std::chrono::local_seconds LocalNow() const;

    std::chrono::seconds offset_;
    Now now_;
};

} // namespace tarvik::sim
