#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/EnrollMovement.h"

namespace tarvik {

// An operation file's records with what names their terminal and operation.
struct TOperationRecords {
    std::string FileName; // without its folder
    int32_t DeviceId = 0;
    std::string DeviceName;
    int32_t OperId = 0;
    std::vector<TEnrollMovement> Moves;
};

// Reads the whole operation file; empty text, or why it could not be read.
std::string ReadOperationRecords(const std::string& path, TOperationRecords& records);

// The usual meaning of a terminal's in/out code in Arabic ("دخول", "خروج", ...), or empty text
// for a code without one.
std::string MoveTypeText(int32_t moveType);

// A day count as "dd/mm/yyyy" and "yyyy-mm-dd", a time of day as "hh:nn" (24-hour clock), all with
// Latin digits and whatever the locale; empty text for a date of 0 (never set).
std::string DayMonthYearText(double date);
std::string IsoDateText(double date);
std::string HourMinuteText(double time);

} // namespace tarvik
