#pragma once

#include <cstdint>

// Dates and times as the system keeps them: a day count held as a double, whole days since
// 30 December 1899, the time of day as the fraction (0.5 is noon).
namespace tarvik {

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The day count of a calendar date; throws std::invalid_argument for a date that does not exist
// (31 February, month 13, year 0).
double EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, double& date);

// The fraction of a day; throws std::invalid_argument outside 00:00:00.000 to 23:59:59.999.
double EncodeTime(int hour, int minute, int second, int millisecond = 0);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, double& time);

// Calendar date and time of day of a day count, to the millisecond. A count outside the years
// 1 to 9999 (or not a number at all) is taken as 0, 30 December 1899.
DateTimeParts DecodeDateTime(double value);

// The current local date and time, to the millisecond.
double Now();

} // namespace tarvik
