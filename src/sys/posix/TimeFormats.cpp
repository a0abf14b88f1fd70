/*
 * Gives the locale's date and time formats through nl_langinfo and parses text with strptime,
 * which returns where parsing stopped or null.
 */
#include "sys/TimeFormats.h"

#include <langinfo.h>

namespace tarvik::sys {

std::string LocaleDateFormat()
{
    return nl_langinfo(D_FMT);
}

std::string LocaleTimeFormat()
{
    return nl_langinfo(T_FMT);
}

const char* ParseTime(const char* text, const char* format, std::tm& tm)
{
    return ::strptime(text, format, &tm);
}

} // namespace tarvik::sys
