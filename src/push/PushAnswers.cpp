/*
 * Builds the text the receiver sends back to a push terminal: the HTTP Date value, the computer's
 * zone offset in the terminal's form, and the options answer of the handshake. Date and zone come
 * from the sys helpers applied to the time_t of `now`, so both follow the same second.
 */
#include "push/PushAnswers.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "sys/Clock.h"

namespace tarvik::push {

std::string HttpDate(std::chrono::system_clock::time_point now)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const std::tm utc = sys::UtcTime(t);
    // strftime's %a and %b follow the locale; the header's names are English.
    static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[40];
    // Forty characters hold the 29 of the fixed form for four-digit years; a longer result would
    // be cut by snprintf.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday,
                  kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

int32_t TerminalTimeZone(std::chrono::system_clock::time_point now)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const long minutes = sys::UtcOffset(t) / 60;
    // An offset of +120 minutes is sent as 2, one of +330 minutes (no whole hour) as 330, and -90
    // minutes as -90.
    return static_cast<int32_t>(minutes % 60 == 0 ? minutes / 60 : minutes);
}

std::string OptionsAnswer(const std::string& serial, int64_t attendanceStamp, int32_t timeZone)
{
    std::string text = "GET OPTION FROM: " + serial + "\n";
    // The terminal is asked only for attendance records after this stamp.
    text += "ATTLOGStamp=" + std::to_string(attendanceStamp) + "\n";
    // Operation logs and photos are not wanted: high stamps, and left out of TransFlag.
    text += "OPERLOGStamp=9999999999\n";
    text += "ATTPHOTOStamp=9999999999\n";
    text += "ErrorDelay=30\n";
    text += "Delay=10\n";
    text += "TransTimes=00:00;14:05\n";
    text += "TransInterval=1\n";
    text += "TransFlag=TransData AttLog\n";
    text += "TimeZone=" + std::to_string(timeZone) + "\n";
    text += "Realtime=1\n";
    text += "Encrypt=None\n";
    return text;
}

} // namespace tarvik::push
