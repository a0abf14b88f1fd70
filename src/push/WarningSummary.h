#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik::push {

// Keeps a flood of requests from flooding the journal: of the warnings of one kind about one
// caller's address, the first in a period is journaled and the rest are only counted, then said
// in one line when the period ends. The callers followed at once are bounded; past that, new
// addresses share one count. From any thread.
class WarningSummary {
public:
    using Clock = std::chrono::steady_clock;

    explicit WarningSummary(std::chrono::seconds period = std::chrono::minutes{1}, std::size_t mostCallers = 10000);

    // Whether the warning is to be journaled now; false when it is counted instead.
    bool Take(std::string_view kind, std::string_view address, Clock::time_point now);
    // The lines for the periods that ended by `now`, each counting the warnings not journaled:
    // "12345 more warnings (unknown terminal) from 10.0.0.7 in the last minute".
    std::vector<std::string> Due(Clock::time_point now);

private:
    struct Period {
        Clock::time_point Start;
        std::size_t Counted = 0;
    };

    const std::chrono::seconds FPeriod;
    const std::size_t FMostCallers;
    std::mutex FMutex;
    std::map<std::pair<std::string, std::string>, Period, std::less<>> FPeriods;
};

} // namespace tarvik::push
