#pragma once

#include <chrono>
#include <optional>

namespace tarvik {

// Whether the day's automatic import is due at `now` (local date and time as a day count): the
// automatic import is on, the last import was on an earlier day, and today's import time has
// come. A missed day is thus caught up once, soon after the start; a time that a move of the
// clock skipped is due at the first minute after it, and a repeated hour runs it once, since the
// first run makes the last import today's.
bool IsImportDue(bool autoImport, double importTime, double lastImportDate, double now);

// When the automatic import runs next, as a local day count: `now` while it is due (the service
// runs it at its next check), else the import time of today or, when today's run has been or its
// time has passed, of tomorrow. None when the automatic import is off.
std::optional<double> NextImportTime(bool autoImport, double importTime, double lastImportDate, double now);

// The local date and time at `moment` as a day count, in the process's time zone (TZ).
double LocalDayCount(std::chrono::system_clock::time_point moment);

// When the settings are next read and the schedule checked: the start of the next minute.
std::chrono::system_clock::time_point NextCheck(std::chrono::system_clock::time_point now);

} // namespace tarvik
