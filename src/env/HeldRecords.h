#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

// A record that an import read but cannot turn into a movement (an employee number that is not a
// number or does not fit, a date that does not exist), as its terminal gave it: the import goes on
// with the others, and the record waits in the device's held-records file for a person to see.
struct THeldRecord {
    std::string Reason;                                      // why, in a few words
    std::vector<std::pair<std::string, std::string>> Fields; // the terminal's raw fields: name, value
};

// The device's held-records file: "Held/D<device>.held" in the program folder.
std::filesystem::path HeldRecordsFilePath(int32_t deviceId);

// Appends one text line per record to the device's held-records file and makes them durable (the
// lines flushed, and the folder too when the file or the folder is new) before it returns. A line
// is TAB-separated: when the record was held (local time), "Reason=...", then "name=value" for
// each field; control characters and backslashes in a value are written as "\xNN" and "\\", so a
// line stays one line. Pull and push imports share it. Throws sys::ESystemError when the folder or
// the file cannot be made or written.
void AppendHeldRecords(int32_t deviceId, const std::vector<THeldRecord>& records);

// A line of a held-records file: when the record was held, and the record.
struct THeldLine {
    std::string When;
    THeldRecord Record;
};

// The device's held records, oldest first, their values unescaped; none when it has no file.
// Throws sys::ESystemError when the file is there but cannot be read.
std::vector<THeldLine> ReadHeldRecords(int32_t deviceId);

} // namespace tarvik
