#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik::push {

// One attendance record as a pushing terminal sends it. The time stays the terminal's text
// ("YYYY-MM-DD HH:MM:SS", its local time), checked but not converted.
struct PushRecord {
    std::string Pin;
    std::string Time;
    int32_t Status = 0;
    int32_t Verify = 0;
    int32_t WorkCode = 0;

    bool operator==(const PushRecord&) const = default;
};

// What makes two records the same punch: the same person (the PIN normalised, so that "007" and
// "7" are one), the same moment to the second and the same in/out status.
std::string DedupeKey(const PushRecord& record);

// The same key for a spool line as AppendSpoolLine writes it; a line with fewer than three fields
// is its own key.
std::string SpoolLineKey(std::string_view line);

// The spool's line of a record: PIN, time, status, verify and work code separated by TAB, ended by LF.
void AppendSpoolLine(std::string& out, const PushRecord& record);

// Whether the text is a valid "YYYY-MM-DD HH:MM:SS" calendar moment.
bool IsRecordTime(std::string_view text);

} // namespace tarvik::push
