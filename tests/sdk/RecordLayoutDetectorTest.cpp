// Which record layout an attendance dataset is in, measured from its records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/AttendanceRecord.h"
#include "sdk/RecordLayoutDetector.h"
#include "sdk/RecordTime.h"

namespace tarvik::protocol {
namespace {

// `count` punches of a working day from `first` on, a few minutes apart, by people with numbers
// from 101 on, alternately in and out, in `layout` back to back.
std::vector<uint8_t> Records(RecordLayout layout, std::size_t count, RecordTime first = {2024, 5, 7, 7, 58, 13})
{
    const std::size_t size = RecordSize(layout);
    std::vector<uint8_t> bytes(size * count);
    const uint32_t start = EncodeRecordTime(first);
    for (std::size_t i = 0; i < count; ++i) {
        AttendanceRecord r;
        r.userSerial = static_cast<uint16_t>(101 + i % 37);
        r.userId = std::to_string(r.userSerial);
        r.verifyMode = 1;
        r.inOutMode = static_cast<uint8_t>(i % 2);
        r.time = start + static_cast<uint32_t>(i * 197);
        EncodeRecord(r, layout, std::span<uint8_t>(bytes.data() + i * size, size));
    }
    return bytes;
}

const char* Name(RecordLayout layout)
{
    switch (layout) {
    case RecordLayout::k8:
        return "8";
    case RecordLayout::k8TimeAt4:
        return "8, time at 4";
    case RecordLayout::k16:
        return "16";
    case RecordLayout::k40:
        return "40";
    case RecordLayout::k49:
        return "49";
    }
    return "?";
}

TEST(RecordLayoutDetector, FindsEachLayoutWhateverTheCountSays)
{
    // The sizes share divisors: 8 divides every 16- and 40-byte log, and 40 records of 49
    // bytes are 49 records of 40 (and 245 of 8).
    for (RecordLayout layout : kRecordLayouts) {
        for (std::size_t records : {std::size_t{5}, std::size_t{40}, std::size_t{200}, std::size_t{10000}}) {
            const auto bytes = Records(layout, records);
            const auto exact = static_cast<int64_t>(records);
            for (int64_t announced : {exact, int64_t{0}, exact - 1, exact + 1}) {
                EXPECT_EQ(DetectRecordLayout(bytes, announced), layout)
                    << Name(layout) << ", " << records << " records, " << announced << " announced";
            }
        }
    }
}

TEST(RecordLayoutDetector, ReadsTerminalsWhoseClockIsWrong)
{
    // Plausibility judges the layout, not the clock.
    const RecordTime clocks[] = {
        {2000, 1, 1, 0, 0, 0}, {2000, 3, 5, 8, 0, 0}, {2025, 12, 31, 23, 50, 0}, {2099, 6, 1, 12, 0, 0}};
    for (RecordLayout layout : kRecordLayouts) {
        for (const RecordTime& clock : clocks) {
            EXPECT_EQ(DetectRecordLayout(Records(layout, 60, clock), 0), layout)
                << Name(layout) << " from " << clock.year << "-" << clock.month;
        }
    }
}

TEST(RecordLayoutDetector, RefusesDataThatNoLayoutReadsPlausibly)
{
    // A log of 49-byte records cut short by 9 bytes is 40-byte aligned but misaligned in
    // every layout; 40-byte records shifted by five bytes; unusable sizes; binary noise.
    auto cut = Records(RecordLayout::k49, 40);
    cut.resize(cut.size() - 40);
    auto shifted = Records(RecordLayout::k40, 50);
    shifted.erase(shifted.begin(), shifted.begin() + 5);
    shifted.insert(shifted.end(), 5, 0);
    std::vector<uint8_t> noise(4000);
    uint32_t state = 12345;
    for (auto& b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    // 49-byte records (no other size divides their log), every one in another year.
    std::vector<uint8_t> years(49 * 20);
    for (std::size_t i = 0; i < 20; ++i) {
        AttendanceRecord r{0, std::to_string(1 + i), 1, 0, EncodeRecordTime({2001 + 4 * static_cast<int>(i), 2, 3}), 0};
        EncodeRecord(r, RecordLayout::k49, std::span<uint8_t>(years.data() + i * 49, 49));
    }
    std::vector<uint8_t> february = Records(RecordLayout::k40, 20, {2024, 2, 30, 8, 0, 0});
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"49-byte records cut short", cut},      {"40-byte records shifted by five bytes", shifted},
        {"13 bytes", std::vector<uint8_t>(13)},  {"binary noise", noise},
        {"years that scatter", years},           {"30 February", february},
        {"all zero", std::vector<uint8_t>(400)},
    };
    for (const auto& c : cases) {
        for (int64_t announced : {int64_t{0}, int64_t{10}}) {
            const auto layout = DetectRecordLayout(c.bytes, announced);
            EXPECT_FALSE(layout) << c.name << ": " << Name(layout.value_or(RecordLayout::k40));
        }
    }
}

TEST(RecordLayoutDetector, ATieGoesToTheCountThenTheFewerDoubts)
{
    // Five 16-byte records are also ten 8-byte records whose times are the 16-byte records'
    // times and their work codes, all plausible: the count decides.
    std::vector<uint8_t> bytes(16 * 5);
    for (std::size_t i = 0; i < 5; ++i) {
        AttendanceRecord r{0, std::to_string(1 + i), 1, 1, EncodeRecordTime({2024, 5, 7, 8, static_cast<int>(i), 0}),
                           0};
        EncodeRecord(r, RecordLayout::k16, std::span<uint8_t>(bytes.data() + i * 16, 16));
    }
    EXPECT_EQ(DetectRecordLayout(bytes, 5), RecordLayout::k16);
    EXPECT_EQ(DetectRecordLayout(bytes, 0), RecordLayout::k16)
        << "without a count, the 8-byte reading goes back in time";

    // The same dates under both 8-byte layouts: the in/out codes decide.
    for (RecordLayout layout : {RecordLayout::k8, RecordLayout::k8TimeAt4}) {
        EXPECT_EQ(DetectRecordLayout(Records(layout, 200), 200), layout) << Name(layout);
    }
    EXPECT_EQ(DetectRecordLayout({}, 0), RecordLayout::k40) << "no records: any layout";
}

TEST(RecordLayoutDetector, ToleratesAFewDamagedRecords)
{
    auto bytes = Records(RecordLayout::k40, 40);
    // One record of forty dated 31 February, another with an empty enrolment number.
    const uint32_t impossible = EncodeRecordTime({2024, 2, 31, 8, 0, 0});
    for (int b = 0; b < 4; ++b)
        bytes[10 * 40 + 27 + b] = static_cast<uint8_t>(impossible >> (8 * b));
    bytes[20 * 40 + 2] = 0;
    EXPECT_EQ(DetectRecordLayout(bytes, 40), RecordLayout::k40);
}

} // namespace
} // namespace tarvik::protocol
