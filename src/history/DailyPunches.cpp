/*
 * Turns operation summaries into per-terminal punch counts for each day of a recent period, and
 * derives silent terminals and the days since a terminal's last punch from those counts.
 * CountPunchesPerDay first has LearnDays fill in the days of operations whose headers lack them,
 * then counts. Each count sits at index day - FirstDay.
 */
#include "history/DailyPunches.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace tarvik {

TPunchesPerDay PunchesPerDay(const std::vector<TOperationSummary>& operations, int32_t today, int days)
{
    TPunchesPerDay result;
    // E.g. today 45000 and days 30 give FirstDay 44971; today's count is at index 29.
    result.FirstDay = today - days + 1;
    std::map<int32_t, TDevicePunches> devices;
    // Newest first: the first name met is the device's latest.
    for (const TOperationSummary& op : operations) {
        // Operations that could not be read, or whose days are still unknown, add nothing.
        if (!op.Error.empty() || !op.DaysKnown)
            continue;
        // A device's entry is created only the first time its number appears; later operations
        // only add counts to it.
        auto [at, added] = devices.try_emplace(op.DeviceId);
        TDevicePunches& device = at->second;
        if (added) {
            device.DeviceId = op.DeviceId;
            device.DeviceName = op.DeviceName;
            device.PerDay.assign(static_cast<std::size_t>(days), 0);
        }
        // Days outside the period are ignored.
        for (const auto& [day, count] : op.Days)
            if (day >= result.FirstDay && day <= today)
                device.PerDay[static_cast<std::size_t>(day - result.FirstDay)] += count;
    }
    // Devices with no punch in the period are left out; the map hands the rest over in ascending
    // device number.
    for (auto& entry : devices)
        if (std::any_of(entry.second.PerDay.begin(), entry.second.PerDay.end(), [](int64_t n) { return n > 0; }))
            result.Devices.push_back(std::move(entry.second));
    return result;
}

TPunchesPerDay CountPunchesPerDay(const std::string& folder, std::vector<TOperationSummary>& operations,
                                  TOperationCache& cache, int32_t today, int days, const TListProgress& progress)
{
    LearnDays(folder, operations, today - days + 1, cache, progress);
    return PunchesPerDay(operations, today, days);
}

std::vector<TDevicePunches> SilentDevices(const TPunchesPerDay& punches, int silentDays)
{
    std::vector<TDevicePunches> silent;
    for (const TDevicePunches& device : punches.Devices) {
        // Splits PerDay into the older days and the last silentDays days; min keeps the split
        // inside the vector. E.g. 30 days and silentDays 2: indices 0–27 are before, 28–29 lately.
        const auto lastDays = device.PerDay.end() - std::min<std::ptrdiff_t>(silentDays, std::ssize(device.PerDay));
        const bool before = std::any_of(device.PerDay.begin(), lastDays, [](int64_t n) { return n > 0; });
        const bool lately = std::any_of(lastDays, device.PerDay.end(), [](int64_t n) { return n > 0; });
        if (before && !lately)
            silent.push_back(device);
    }
    return silent;
}

int DaysSinceLastPunch(const TDevicePunches& device)
{
    // The distance from rbegin counts the days after the last punch: a punch on the last day gives
    // 0, no punch at all gives PerDay's size.
    const auto last = std::find_if(device.PerDay.rbegin(), device.PerDay.rend(), [](int64_t n) { return n > 0; });
    return static_cast<int>(last - device.PerDay.rbegin());
}

} // namespace tarvik
