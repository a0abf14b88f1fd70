#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

// What the list of operations shows of one operation file: its header, read without the records.
struct TOperationSummary {
    std::string FileName; // the file's name without its folder
    std::string Error;    // why the file could not be read; empty when it was
    int32_t DeviceId = 0;
    std::string DeviceName;
    int32_t OperId = 0;
    double OperDate = 0;
    double OperTime = 0;
    int32_t Records = 0; // the records the terminal reported
    double FirstMoveDate = 0;
    double FirstMoveTime = 0;
    double LastMoveDate = 0;
    double LastMoveTime = 0;
    // Records per day (whole day count, records), once known: from the header when every record
    // falls on one day, else from the records themselves.
    std::vector<std::pair<int32_t, int32_t>> Days;
    bool DaysKnown = false;
};

// The header of an operation file: the payload is inflated only until the document's "Data"
// member begins. A file that cannot be read gets Error and its name only.
TOperationSummary ReadOperationSummary(const std::string& path);

// The records per day (whole day count, records) of an operation file, counted from its records'
// "MoveDate" as the payload streams by, without building the document. Empty text, or why the
// file could not be read.
std::string CountOperationDays(const std::string& path, std::vector<std::pair<int32_t, int32_t>>& days);

} // namespace tarvik
