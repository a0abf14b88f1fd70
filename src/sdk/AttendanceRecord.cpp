#include "sdk/AttendanceRecord.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "sdk/ByteOrder.h"

namespace tarvik::protocol {

bool IsRecordSize(std::size_t size)
{
    return std::find(std::begin(kRecordSizes), std::end(kRecordSizes), size) != std::end(kRecordSizes);
}

bool ParseDecimal(std::string_view text, uint64_t maxValue, uint64_t& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const auto digit = static_cast<uint64_t>(c - '0');
        if (v > (maxValue - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

AttendanceRecord DecodeRecord(std::span<const uint8_t> b)
{
    AttendanceRecord r;
    const uint8_t* p = b.data();
    switch (b.size()) {
    case 8:
        r.userSerial = ReadU16(p);
        r.userId = std::to_string(r.userSerial);
        r.verifyMode = p[2];
        r.time = ReadU32(p + 3);
        r.inOutMode = p[7];
        break;
    case 16:
        r.userId = std::to_string(ReadU32(p));
        r.time = ReadU32(p + 4);
        r.verifyMode = p[8];
        r.inOutMode = p[9];
        r.workCode = ReadU32(p + 12);
        break;
    case 40: {
        r.userSerial = ReadU16(p);
        const auto* text = reinterpret_cast<const char*>(p + 2);
        r.userId.assign(text, strnlen(text, kUserIdTextSize));
        r.verifyMode = p[26];
        r.time = ReadU32(p + 27);
        r.inOutMode = p[31];
        break;
    }
    default:
        break;
    }
    return r;
}

void EncodeRecord(const AttendanceRecord& r, std::span<uint8_t> out)
{
    std::fill(out.begin(), out.end(), uint8_t{0});
    uint8_t* p = out.data();
    switch (out.size()) {
    case 8:
        WriteU16(p, r.userSerial);
        p[2] = r.verifyMode;
        WriteU32(p + 3, r.time);
        p[7] = r.inOutMode;
        break;
    case 16: {
        uint64_t id = 0;
        ParseDecimal(r.userId, std::numeric_limits<uint32_t>::max(), id);
        WriteU32(p, static_cast<uint32_t>(id));
        WriteU32(p + 4, r.time);
        p[8] = r.verifyMode;
        p[9] = r.inOutMode;
        WriteU32(p + 12, r.workCode);
        break;
    }
    case 40:
        WriteU16(p, r.userSerial);
        std::memcpy(p + 2, r.userId.data(), std::min(r.userId.size(), kUserIdTextSize));
        p[26] = r.verifyMode;
        WriteU32(p + 27, r.time);
        p[31] = r.inOutMode;
        break;
    default:
        break;
    }
}

int32_t EnrollNumberAsInteger(const AttendanceRecord& record)
{
    uint64_t value = 0;
    if (ParseDecimal(record.userId, std::numeric_limits<int32_t>::max(), value)) {
        return static_cast<int32_t>(value);
    }
    return record.userSerial;
}

} // namespace tarvik::protocol
