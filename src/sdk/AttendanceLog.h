#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/AttendanceRecord.h"

namespace tarvik::protocol {

// The attendance log as read from the terminal (a u32 byte count, then the records back to back),
// kept as delivered and decoded record by record when asked: the raw form is the smallest.
class AttendanceLog {
public:
    AttendanceLog() = default;

    // The log in `dataset`, its record layout measured (RecordLayoutDetector.h) with the help of
    // the terminal's record count. nullopt, with `failure` saying why in a sentence, when the
    // dataset is shorter than its byte count says or no layout gives plausible records.
    static std::optional<AttendanceLog> FromDataset(std::vector<uint8_t> dataset, int64_t recordCount,
                                                    std::string& failure);

    std::size_t Count() const { return count_; }
    RecordLayout Layout() const { return layout_; }
    AttendanceRecord At(std::size_t index) const;

private:
    static constexpr std::size_t kCountSize = 4;
    std::vector<uint8_t> dataset_;
    RecordLayout layout_ = kRecordLayouts[0];
    std::size_t count_ = 0;
};

} // namespace tarvik::protocol
