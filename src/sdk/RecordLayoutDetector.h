#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sdk/AttendanceRecord.h"

namespace tarvik::protocol {

// The layout of the records of an attendance dataset (`records`: the bytes after its byte
// count), measured rather than assumed: firmware differs in its layout, and its record count
// (`announcedCount`, from the free-sizes answer; 0 or wrong on some firmware) does not always
// tell. A layout is a candidate when its size divides the byte count, and it is taken only when
// its records read plausibly: calendar dates that exist in years a terminal's clock can hold
// (2000 to 2099), years that cluster rather than scatter, times in order but for a few, and
// enrolment numbers of the layout's kind (a number other than 0; a text without control characters). A misaligned read
// gives 30 February, years past 2100 and binary numbers; a terminal whose clock is merely wrong (every record in 2000,
// or a year ahead) still reads plausibly. Of several plausible layouts the one the count agrees with is taken, then the
// one with the fewest doubtful records (those that fail the test, go back in time, or carry unusual codes or numbers),
// then the one whose years cluster tightest, then the most common. nullopt when no layout is plausible. An empty
// dataset is read in any layout.
std::optional<RecordLayout> DetectRecordLayout(std::span<const uint8_t> records, int64_t announcedCount);

} // namespace tarvik::protocol
