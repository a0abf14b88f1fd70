/*
 * Limits journal warnings for each kind and caller address. Take lets the first warning of a
 * period through and counts the ones after it. Due removes the periods that have ended and gives
 * one summary line for each that counted any.
 */
#include "push/WarningSummary.h"

#include "push/JournalText.h"

namespace tarvik::push {

namespace {

constexpr std::string_view kOtherAddresses = "other addresses";

std::string PeriodText(std::chrono::seconds period)
{
    if (period == std::chrono::minutes{1})
        return "minute";
    if (period == std::chrono::hours{1})
        return "hour";
    return std::to_string(period.count()) + " s";
}

} // namespace

WarningSummary::WarningSummary(std::chrono::seconds period, std::size_t mostCallers)
    : FPeriod(period), FMostCallers(mostCallers)
{
}

bool WarningSummary::Take(std::string_view kind, std::string_view address, Clock::time_point now)
{
    const std::lock_guard lock(FMutex);
    auto key = std::make_pair(std::string(kind), std::string(address));
    auto at = FPeriods.find(key);
    // Only addresses not yet tracked are folded once the table is full; the shared "other
    // addresses" entries can take it past mostCallers.
    if (at == FPeriods.end() && FPeriods.size() >= FMostCallers) {
        key.second = kOtherAddresses;
        at = FPeriods.find(key);
    }
    if (at != FPeriods.end() && now - at->second.Start < FPeriod) {
        ++at->second.Counted;
        return false;
    }
    // A new or ended period restarts here with a count of 0.
    FPeriods.insert_or_assign(std::move(key), Period{now, 0});
    return true;
}

std::vector<std::string> WarningSummary::Due(Clock::time_point now)
{
    const std::lock_guard lock(FMutex);
    std::vector<std::string> lines;
    for (auto at = FPeriods.begin(); at != FPeriods.end();) {
        if (now - at->second.Start < FPeriod) {
            ++at;
            continue;
        }
        // A period in which no warning was held back ends without a line.
        if (at->second.Counted != 0)
            lines.push_back(std::to_string(at->second.Counted) + " more warnings (" + at->first.first + ") from " +
                            JournalText(at->first.second) + " in the last " + PeriodText(FPeriod));
        at = FPeriods.erase(at);
    }
    return lines;
}

} // namespace tarvik::push
