#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/OperationList.h"
#include "history/OperationSummary.h"

namespace tarvik {

// The days that the chart of punches and the rule of silent terminals look back over.
inline constexpr int kRecentDays = 30;

// One terminal's punches on each day of a period.
struct TDevicePunches {
    int32_t DeviceId = 0;
    std::string DeviceName;      // as its newest operation names it
    std::vector<int64_t> PerDay; // from the period's first day on
};

// The punches per day of the `days` days that end with `today` (a whole day count), one entry per
// terminal with operations in the list, by device number. Operations whose days are not known
// count only with their header's total when all their records fall on one day (see LearnDays).
struct TPunchesPerDay {
    int32_t FirstDay = 0;
    std::vector<TDevicePunches> Devices;
};
TPunchesPerDay PunchesPerDay(const std::vector<TOperationSummary>& operations, int32_t today, int days = kRecentDays);

// The same for operations listed from `folder`, whose records are read first where their header
// does not tell their days (LearnDays): the days learnt are kept in the cache and in `operations`.
TPunchesPerDay CountPunchesPerDay(const std::string& folder, std::vector<TOperationSummary>& operations,
                                  TOperationCache& cache, int32_t today, int days = kRecentDays,
                                  const TListProgress& progress = {});

// The terminals that punched in the period but not on its last `silentDays` days: a terminal
// that stopped sending.
std::vector<TDevicePunches> SilentDevices(const TPunchesPerDay& punches, int silentDays = 2);

// How many days before the period's last day the terminal last punched; none in the period: its
// length.
int DaysSinceLastPunch(const TDevicePunches& device);

} // namespace tarvik
