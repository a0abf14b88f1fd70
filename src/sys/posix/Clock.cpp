/*
 * Converts between seconds since the epoch and calendar parts through the reentrant POSIX calls.
 */
#include "sys/Clock.h"

namespace tarvik::sys {

std::tm LocalTime(std::time_t seconds)
{
    std::tm parts{};
    // A time the system cannot convert gives all-zero parts, not an error.
    if (!::localtime_r(&seconds, &parts))
        return std::tm{};
    return parts;
}

std::tm UtcTime(std::time_t seconds)
{
    std::tm parts{};
    if (!::gmtime_r(&seconds, &parts))
        return std::tm{};
    return parts;
}

std::time_t UtcSeconds(std::tm utc)
{
    return ::timegm(&utc);
}

long UtcOffset(std::time_t seconds)
{
    // Seconds east of UTC at that moment, for example 3600 at UTC+1.
    return LocalTime(seconds).tm_gmtoff;
}

} // namespace tarvik::sys
