#pragma once

#include <string>

// Times of day and dates with times as text in the process locale's formats (LC_TIME), written
// and parsed alike. A year is always written with four digits, so that no date changes century
// on its way through a text.
namespace tarvik {

// The time of day of a day count in the locale's time format.
std::string FormatLocaleTime(double time);
// The date in the locale's date format, then a space and the time; the time is left out when it
// is midnight.
std::string FormatLocaleDateTime(double dateTime);

// A day count written with strftime's conversions in the process locale's LC_TIME, for example
// "%A %d/%m/%y  %H:%M" (the long day name, a two-digit year).
std::string FormatDateTimeAs(const std::string& format, double dateTime);

// False, and the value unchanged, for a text that the locale's formats do not read in full.
bool ParseLocaleTime(const std::string& text, double& time);
bool ParseLocaleDateTime(const std::string& text, double& dateTime);

} // namespace tarvik
