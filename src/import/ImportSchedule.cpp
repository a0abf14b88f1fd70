/*
 * Decides from local day counts, days plus a fraction for the time of day, when the daily
 * automatic import runs, and paces the service's checks to whole minutes.
 */
#include "import/ImportSchedule.h"

#include <cmath>
#include <ctime>

#include "core/DayTime.h"

namespace tarvik {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// The whole seconds since midnight of a day count's time of day.
long long SecondOfDay(double dayCount)
{
    // Rounding to the nearest second means that 09:00, stored as 0.375, gives exactly 32400.
    return std::llround((dayCount - std::floor(dayCount)) * kSecondsPerDay);
}

} // namespace

bool IsImportDue(bool autoImport, double importTime, double lastImportDate, double now)
{
    if (!autoImport)
        return false;
    if (std::floor(lastImportDate) >= std::floor(now))
        return false;
    return SecondOfDay(now) >= SecondOfDay(importTime);
}

std::optional<double> NextImportTime(bool autoImport, double importTime, double lastImportDate, double now)
{
    if (!autoImport)
        return std::nullopt;
    if (IsImportDue(autoImport, importTime, lastImportDate, now))
        return now;
    const double today = std::floor(now);
    const bool laterToday = std::floor(lastImportDate) < today && SecondOfDay(now) < SecondOfDay(importTime);
    // For example, with an import time of 0.375 and today's run already done, today + 1 +
    // 32400/86400 gives tomorrow at 09:00.
    return today + (laterToday ? 0.0 : 1.0) + static_cast<double>(SecondOfDay(importTime)) / kSecondsPerDay;
}

double LocalDayCount(std::chrono::system_clock::time_point moment)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    // A leap second's tm_sec of 60 is taken as 59.
    return EncodeDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday) +
           EncodeTime(parts.tm_hour, parts.tm_min, parts.tm_sec == 60 ? 59 : parts.tm_sec);
}

std::chrono::system_clock::time_point NextCheck(std::chrono::system_clock::time_point now)
{
    // 10:15:42 gives 10:16:00, and exactly 10:16:00 gives 10:17:00.
    return std::chrono::floor<std::chrono::minutes>(now) + std::chrono::minutes(1);
}

} // namespace tarvik
