/*
 * Maps each record layout to its size and converts records between bytes and AttendanceRecord
 * fields at fixed byte offsets per layout. ParseDecimal turns userId text into a number for the
 * 16-byte layout and for EnrollNumberAsInteger.
 */
#include "sdk/AttendanceRecord.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "sdk/ByteOrder.h"

namespace tarvik::protocol {

std::size_t RecordSize(RecordLayout layout)
{
    switch (layout) {
    case RecordLayout::k8:
    case RecordLayout::k8TimeAt4:
        return 8;
    case RecordLayout::k16:
        return 16;
    case RecordLayout::k40:
        return 40;
    case RecordLayout::k49:
        return kLargestRecordSize;
    }
    // Reached only for a value outside the enum, since the switch names every layout.
    return 0;
}

bool ParseDecimal(std::string_view text, uint64_t maxValue, uint64_t& value)
{
    // Twenty digits is the length of the largest uint64_t, so longer text can never fit.
    if (text.empty() || text.size() > 20)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Checks that v*10+digit stays within maxValue without overflowing: with maxValue 255 and
        // v 25, digit 6 gives (255-6)/10 = 24 < 25, so "256" is refused.
        if (v > (maxValue - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

AttendanceRecord DecodeRecord(std::span<const uint8_t> b, RecordLayout layout)
{
    AttendanceRecord r;
    const uint8_t* p = b.data();
    switch (layout) {
    case RecordLayout::k8:
        r.userSerial = ReadU16(p);
        r.userId = std::to_string(r.userSerial);
        r.verifyMode = p[2];
        r.time = ReadU32(p + 3);
        r.inOutMode = p[7];
        break;
    case RecordLayout::k8TimeAt4:
        r.userSerial = ReadU16(p);
        r.userId = std::to_string(r.userSerial);
        r.verifyMode = p[2];
        r.inOutMode = p[3];
        r.time = ReadU32(p + 4);
        break;
    case RecordLayout::k16:
        r.userId = std::to_string(ReadU32(p));
        r.time = ReadU32(p + 4);
        r.verifyMode = p[8];
        r.inOutMode = p[9];
        r.workCode = ReadU32(p + 12);
        break;
    case RecordLayout::k40:
    case RecordLayout::k49: {
        r.userSerial = ReadU16(p);
        const auto* text = reinterpret_cast<const char*>(p + 2);
        // The id text lies in a 24-byte field; strnlen stops at the first NUL, or after all 24
        // bytes when there is none.
        r.userId.assign(text, strnlen(text, kUserIdTextSize));
        r.verifyMode = p[26];
        r.time = ReadU32(p + 27);
        r.inOutMode = p[31];
        break;
    }
    }
    return r;
}

void EncodeRecord(const AttendanceRecord& r, RecordLayout layout, std::span<uint8_t> out)
{
    // Zeroing first leaves the bytes no field covers as 0, such as the tail of the 49-byte layout
    // and the gaps in the 16-byte one.
    std::fill(out.begin(), out.end(), uint8_t{0});
    uint8_t* p = out.data();
    switch (layout) {
    case RecordLayout::k8:
        WriteU16(p, r.userSerial);
        p[2] = r.verifyMode;
        WriteU32(p + 3, r.time);
        p[7] = r.inOutMode;
        break;
    case RecordLayout::k8TimeAt4:
        WriteU16(p, r.userSerial);
        p[2] = r.verifyMode;
        p[3] = r.inOutMode;
        WriteU32(p + 4, r.time);
        break;
    case RecordLayout::k16: {
        uint64_t id = 0;
        // A userId that is not a decimal number up to 2^32-1 leaves id at 0, so 0 is written.
        ParseDecimal(r.userId, std::numeric_limits<uint32_t>::max(), id);
        WriteU32(p, static_cast<uint32_t>(id));
        WriteU32(p + 4, r.time);
        p[8] = r.verifyMode;
        p[9] = r.inOutMode;
        WriteU32(p + 12, r.workCode);
        break;
    }
    case RecordLayout::k40:
    case RecordLayout::k49:
        WriteU16(p, r.userSerial);
        // An id shorter than 24 bytes is followed by the zeros written above, so it reads back
        // ending at its NUL.
        std::memcpy(p + 2, r.userId.data(), std::min(r.userId.size(), kUserIdTextSize));
        p[26] = r.verifyMode;
        WriteU32(p + 27, r.time);
        p[31] = r.inOutMode;
        break;
    }
}

int32_t EnrollNumberAsInteger(const AttendanceRecord& record)
{
    uint64_t value = 0;
    // "12" gives 12, while "A7" or "3000000000" (above the int32 maximum) fall back to the user
    // serial.
    if (ParseDecimal(record.userId, std::numeric_limits<int32_t>::max(), value)) {
        return static_cast<int32_t>(value);
    }
    return record.userSerial;
}

} // namespace tarvik::protocol
