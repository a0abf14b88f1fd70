#include "sys/Clock.h"

namespace tarvik::sys {

std::tm LocalTime(std::time_t seconds)
{
    std::tm parts{};
    if (::localtime_s(&parts, &seconds) != 0)
        return std::tm{};
    return parts;
}

std::tm UtcTime(std::time_t seconds)
{
    std::tm parts{};
    if (::gmtime_s(&parts, &seconds) != 0)
        return std::tm{};
    return parts;
}

std::time_t UtcSeconds(std::tm utc)
{
    return ::_mkgmtime(&utc);
}

long UtcOffset(std::time_t seconds)
{
    // The local calendar time read as if it were UTC is ahead of the moment by the offset.
    std::tm local = LocalTime(seconds);
    const std::time_t asUtc = UtcSeconds(local);
    return asUtc == -1 ? 0 : static_cast<long>(asUtc - seconds);
}

} // namespace tarvik::sys
