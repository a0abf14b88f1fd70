#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sdk/AttendanceRecord.h"

namespace tarvik::protocol {

// The record size of an attendance dataset holding `byteCount` bytes of records when the
// terminal counts `recordCount` records: the quotient when it is a record size, else the first
// of 40, 16 and 8 that divides byteCount; 0 when none does.
std::size_t GuessRecordSize(uint64_t byteCount, int64_t recordCount);

// The attendance log as read from the terminal (a u32 byte count, then the records back to back),
// kept as delivered and decoded record by record when asked: the raw form is the smallest.
class AttendanceLog {
public:
    AttendanceLog() = default;

    // nullopt when the dataset is shorter than its byte count says or no record size fits it.
    static std::optional<AttendanceLog> FromDataset(std::vector<uint8_t> dataset, int64_t recordCount);

    std::size_t Count() const { return count_; }
    std::size_t RecordSize() const { return recordSize_; }
    AttendanceRecord At(std::size_t index) const;

private:
    static constexpr std::size_t kCountSize = 4;
    std::vector<uint8_t> dataset_;
    std::size_t recordSize_ = 0;
    std::size_t count_ = 0;
};

} // namespace tarvik::protocol
