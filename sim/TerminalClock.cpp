/*
 * Simulates a clock as a whole-second offset added to the computer's local wall time. The injected
 * Now function supplies the instant, which is turned into local calendar fields and rebuilt as a
 * zone-less moment. Read adds the offset and splits the result back into fields. Set checks the
 * requested time and stores only its distance from the current local time, so later reads keep
 * advancing with the real clock.
 */
#include "TerminalClock.h"

#include <ctime>

#include "sys/Clock.h"

namespace tarvik::sim {

using namespace std::chrono;

namespace {

local_seconds LocalMoment(int y, int mo, int d, int h, int mi, int s)
{
    // The fields become a zone-less local moment with no time zone applied, so the offset stays
    // plain arithmetic on local time.
    return local_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s};
}

} // namespace

TerminalClock::TerminalClock(seconds offset, Now now) : offset_(offset), now_(std::move(now)) {}

local_seconds TerminalClock::LocalNow() const
{
    // to_time_t drops fractions of a second, so LocalNow and every offset computed from it stay in
    // whole seconds.
    const std::time_t now = system_clock::to_time_t(now_());
    const std::tm parts = sys::LocalTime(now);
    return LocalMoment(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                       parts.tm_sec);
}

protocol::RecordTime TerminalClock::Read() const
{
    const local_seconds moment = LocalNow() + offset_;
    // floor rounds toward the past, so one second before local midnight of day 0 lands on the
    // previous day at 23:59:59 and not on day 0.
    const local_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss clock{moment - day};
    return {static_cast<int>(date.year()),
            static_cast<int>(unsigned(date.month())),
            static_cast<int>(unsigned(date.day())),
            static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()),
            static_cast<int>(clock.seconds().count())};
}

bool TerminalClock::Set(const protocol::RecordTime& time)
{
    const year_month_day date{year{time.year}, month{static_cast<unsigned>(time.month)},
                              day{static_cast<unsigned>(time.day)}};
    // year_month_day::ok rejects days the calendar lacks, such as February 30.
    if (!date.ok() || time.hour > 23 || time.minute > 59 || time.second > 59)
        return false;
    // Setting a time 90 seconds past local now stores an offset of 90, and Read then returns local
    // now plus 90.
    offset_ = LocalMoment(time.year, time.month, time.day, time.hour, time.minute, time.second) - LocalNow();
    return true;
}

} // namespace tarvik::sim
