#pragma once

#include <ctime>

// The computer's calendar, which each system gives its own way.
namespace tarvik::sys {

// The calendar time of `seconds` since 1970 in the computer's time zone; all fields zero when the
// system cannot give one.
std::tm LocalTime(std::time_t seconds);

// The calendar time of `seconds` since 1970 in UTC; all fields zero when the system cannot give one.
std::tm UtcTime(std::time_t seconds);

// The seconds since 1970 of a calendar time in UTC (the fields out of their ranges carry over, as
// mktime's do); -1 when the system cannot give them.
std::time_t UtcSeconds(std::tm utc);

// How far the computer's time zone is ahead of UTC at `seconds` since 1970, in seconds (summer time
// included).
long UtcOffset(std::time_t seconds);

} // namespace tarvik::sys
