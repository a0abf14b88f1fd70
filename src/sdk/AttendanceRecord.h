#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvik::protocol {

// The three record layouts that terminals deliver in their attendance log.
inline constexpr std::size_t kRecordSizes[] = {8, 16, 40};
inline constexpr std::size_t kUserIdTextSize = 24; // of the 40-byte record

bool IsRecordSize(std::size_t size);

// One attendance record with every field any layout carries; a layout without a field
// leaves it 0 (work code, user serial of the 16-byte record).
struct AttendanceRecord {
    uint16_t userSerial = 0;
    std::string userId; // the enrolment number as text
    uint8_t verifyMode = 0;
    uint8_t inOutMode = 0;
    uint32_t time = 0; // coded as in RecordTime.h
    uint32_t workCode = 0;

    friend bool operator==(const AttendanceRecord&, const AttendanceRecord&) = default;
};

// Decodes one record of `bytes.size()` bytes (8, 16 or 40). The 8- and 16-byte layouts carry a
// number, whose decimal text becomes userId.
AttendanceRecord DecodeRecord(std::span<const uint8_t> bytes);

// Writes `record` in the layout of `out.size()` bytes (8, 16 or 40). The 16-byte layout takes
// userId as a decimal number (0 when it is not one); the 40-byte layout keeps at most 24 bytes.
void EncodeRecord(const AttendanceRecord& record, std::span<uint8_t> out);

// The enrolment number as an integer: userId when it fits one, else the user serial.
int32_t EnrollNumberAsInteger(const AttendanceRecord& record);

// `text` as a decimal number of at most maxValue; false for anything else (sign, blank, empty).
bool ParseDecimal(std::string_view text, uint64_t maxValue, uint64_t& value);

} // namespace tarvik::protocol
