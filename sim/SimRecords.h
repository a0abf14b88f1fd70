#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/AttendanceRecord.h"

namespace tarvik::sim {

// A calendar moment in the terminal's time coding.
uint32_t EncodeMoment(std::chrono::sys_seconds moment);

// The record number `index` of a generated log: the same for every run, valid calendar moments
// in time order, enrolment numbers that fit every record layout.
protocol::AttendanceRecord GeneratedRecord(std::size_t index);

// Records from a CSV file, one a line: user id, in/out mode, verify mode, date-time
// ("YYYY-MM-DD HH:MM:SS"). Empty lines and lines starting with '#' are skipped, and so is a
// first line that is a header. Throws std::runtime_error naming the line that is wrong.
std::vector<protocol::AttendanceRecord> ReadRecordsCsv(const std::string& path);

// Writes the records in the same form, replacing the file whole (a temporary file renamed over it).
void WriteRecordsCsv(const std::string& path, const std::vector<protocol::AttendanceRecord>& records);

} // namespace tarvik::sim
