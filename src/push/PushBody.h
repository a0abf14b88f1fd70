#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "push/PushRecord.h"

namespace tarvik::push {

// The records of an attendance upload, or the first line that is wrong: then none of them
// counts, so that the terminal sends the whole body again and nothing is half-stored.
struct AttendanceBody {
    std::vector<PushRecord> Records;
    std::size_t ErrorLine = 0; // 1-based; 0 when every line is right
    std::string Error;
};

// Lines end with LF or CR LF, fields are separated by TAB: PIN, time, status, verify, then
// optionally the work code; further fields are ignored and empty lines skipped.
AttendanceBody ParseAttendanceBody(std::string_view body);

// One line of an upload (without its line end) as a record; the reason when it is wrong.
std::string ParseAttendanceLine(std::string_view line, PushRecord& record);

// One line of a command result: "ID=<id>&Return=<code>&CMD=<command>".
struct CommandResult {
    std::string Id;
    int32_t Return = 0;
    std::string Command;
};

struct CommandResults {
    std::vector<CommandResult> Results;
    std::size_t ErrorLine = 0;
    std::string Error;
};

CommandResults ParseCommandResults(std::string_view body);

} // namespace tarvik::push
