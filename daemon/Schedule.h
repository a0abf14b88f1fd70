#pragma once

#include <chrono>

namespace tarvik::daemon {

// Whether the day's automatic import is due at `now` (local date and time as a day count): the
// automatic import is on, the last import was on an earlier day, and today's import time has
// come. A missed day is thus caught up once, soon after the start; a time that a move of the
// clock skipped is due at the first minute after it, and a repeated hour runs it once, since the
// first run makes the last import today's.
bool IsImportDue(bool autoImport, double importTime, double lastImportDate, double now);

// The local date and time at `moment` as a day count, in the process's time zone (TZ).
double LocalDayCount(std::chrono::system_clock::time_point moment);

// When the settings are next read and the schedule checked: the start of the next minute.
std::chrono::system_clock::time_point NextCheck(std::chrono::system_clock::time_point now);

} // namespace tarvik::daemon
