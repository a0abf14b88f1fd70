/*
 * Converts day counts to and from text in the locale's LC_TIME date and time formats. Each call
 * fetches the formats from sys and normalizes them. To write, ToTm turns the day count into a
 * std::tm and strftime formats it. To read, sys::ParseTime fills a std::tm, and TryEncodeTime and
 * TryEncodeDate turn it back into a day count. A date-time at midnight is written without its
 * time, so parsing tries date, space and time first and then the date alone.
 */
#include "env/LocaleTime.h"

#include <cmath>
#include <ctime>

#include "core/DayTime.h"
#include "sys/TimeFormats.h"

namespace tarvik {
namespace {

// A locale format made safe to write and read back: a two-digit year becomes a four-digit one,
// and the time-zone name, which says nothing about a time of day, is left out.
std::string Normalized(const std::string& format)
{
    std::string result;
    for (const char* p = format.c_str(); *p != '\0'; ++p) {
        // A '%' at the very end has no conversion after it and is copied as a plain character.
        if (*p == '%' && p[1] != '\0') {
            const char conversion = *++p;
            if (conversion == 'Z') {
                // Dropping the space after %Z keeps "%H:%M %Z %p" from becoming "%H:%M  %p".
                if (p[1] == ' ')
                    ++p;
                continue;
            }
            result += '%';
            result += conversion == 'y' ? 'Y' : conversion;
            continue;
        }
        result += *p;
    }
    // A zone name at the end leaves a blank behind: "%H:%M:%S %Z" gives "%H:%M:%S ", and trimming
    // makes it "%H:%M:%S".
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

std::string TimeFormat()
{
    return Normalized(sys::LocaleTimeFormat());
}

std::string DateFormat()
{
    return Normalized(sys::LocaleDateFormat());
}

std::tm ToTm(double value)
{
    const DateTimeParts parts = DecodeDateTime(value);
    std::tm tm{};
    tm.tm_year = parts.year - 1900;
    tm.tm_mon = parts.month - 1;
    tm.tm_mday = parts.day;
    tm.tm_hour = parts.hour;
    tm.tm_min = parts.minute;
    tm.tm_sec = parts.second;
    double date = 0;
    if (TryEncodeDate(parts.year, parts.month, parts.day, date)) {
        // 30 December 1899 was a Saturday (weekday 6).
        const auto days = static_cast<long long>(date);
        // The double modulo keeps negative counts in range: day -1 gives (5 % 7 + 7) % 7 = 5, a
        // Friday; day 0 gives 6.
        tm.tm_wday = static_cast<int>(((days + 6) % 7 + 7) % 7);
    }
    return tm;
}

std::string Format(const std::string& format, const std::tm& tm)
{
    char buffer[256];
    // strftime returns 0 when the result does not fit in the 256 bytes, so such a text comes back
    // empty.
    const std::size_t length = std::strftime(buffer, sizeof buffer, format.c_str(), &tm);
    return std::string(buffer, length);
}

// Parses the whole text (blanks around it aside) with `format`.
bool Parse(const std::string& text, const std::string& format, std::tm& tm)
{
    tm = std::tm{};
    const char* end = sys::ParseTime(text.c_str(), format.c_str(), tm);
    if (end == nullptr)
        return false;
    while (*end == ' ')
        ++end;
    return *end == '\0';
}

bool TimeOf(const std::tm& tm, double& time)
{
    return TryEncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec, 0, time);
}

} // namespace

std::string FormatLocaleTime(double time)
{
    return Format(TimeFormat(), ToTm(time));
}

std::string FormatLocaleDateTime(double dateTime)
{
    const std::tm tm = ToTm(dateTime);
    const std::string date = Format(DateFormat(), tm);
    if (tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0)
        return date;
    return date + " " + Format(TimeFormat(), tm);
}

std::string FormatDateTimeAs(const std::string& format, double dateTime)
{
    return Format(format, ToTm(dateTime));
}

bool ParseLocaleTime(const std::string& text, double& time)
{
    std::tm tm{};
    return Parse(text, TimeFormat(), tm) && TimeOf(tm, time);
}

bool ParseLocaleDateTime(const std::string& text, double& dateTime)
{
    std::tm tm{};
    double time = 0;
    if (Parse(text, DateFormat() + " " + TimeFormat(), tm)) {
        if (!TimeOf(tm, time))
            return false;
    } else if (!Parse(text, DateFormat(), tm)) {
        return false;
    }
    double date = 0;
    if (!TryEncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, date))
        return false;
    // Before the day-count origin the time of day still counts away from it.
    dateTime = date < 0 ? date - time : date + time;
    return true;
}

} // namespace tarvik
