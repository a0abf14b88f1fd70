#pragma once

#include <ctime>

// The computer's calendar, which each system gives its own way.
namespace tarvik::sys {

// The calendar time of `seconds` since 1970 in the computer's time zone; all fields zero when the
// system cannot give one.
std::tm LocalTime(std::time_t seconds);

// The calendar time of `seconds` since 1970 in UTC; all fields zero when the system cannot give one.
std::tm UtcTime(std::time_t seconds);

} // namespace tarvik::sys
