#include "sdk/RecordLayoutDetector.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "core/DayTime.h"
#include "sdk/RecordTime.h"

namespace tarvik::protocol {

namespace {

// Records judged at most, spread evenly over the log: enough to tell layouts apart, few enough
// that a log of a million records is judged at once.
constexpr std::size_t kMostJudged = 4096;
// Of the records judged, one in ten (at least one) may fail the test: a terminal can hold a
// damaged record. Fewer than half may go back in time (a clock set back now and then); a
// misaligned read that takes every other time from another field goes back in every second one.
constexpr std::size_t kBadPerTen = 1;
// The years of a plausible log: at most this many distinct ones, and on average two records a year.
constexpr std::size_t kMostYears = 25;
// Codes that terminals use: in/out (check-in, check-out, breaks, overtime, a few more) and
// verify modes (password, finger, card, face, palm and their combinations).
constexpr uint8_t kLargestUsualInOut = 15;
constexpr uint8_t kLargestUsualVerifyMode = 31;
// Enrolment numbers of the 16-byte layout have at most nine digits; work codes at most six.
constexpr uint64_t kLargestUsualUserId = 999999999;
constexpr uint32_t kLargestUsualWorkCode = 999999;

bool HasCalendarDate(uint32_t coded, int& year)
{
    const RecordTime t = DecodeRecordTime(coded);
    double date = 0;
    year = t.year;
    return t.year <= 2099 && TryEncodeDate(t.year, t.month, t.day, date);
}

bool HasEnrolmentNumberOfItsKind(const AttendanceRecord& r, RecordLayout layout)
{
    switch (layout) {
    case RecordLayout::k8:
    case RecordLayout::k8TimeAt4:
        return r.userSerial != 0;
    case RecordLayout::k16:
        return r.userId != "0";
    case RecordLayout::k40:
    case RecordLayout::k49:
        // Text in any code page, but no control characters: those are binary numbers.
        return !r.userId.empty() && std::none_of(r.userId.begin(), r.userId.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7f;
        });
    }
    return false;
}

// A record that reads plausibly but unusually: where several layouts read a log plausibly (a
// 16-byte record is two 8-byte ones), a misaligned reading shows such fields in most records.
bool Unusual(const AttendanceRecord& r, RecordLayout layout)
{
    if (r.inOutMode > kLargestUsualInOut || r.verifyMode > kLargestUsualVerifyMode)
        return true;
    switch (layout) {
    case RecordLayout::k8:
        // The time's first byte is where the other 8-byte layout keeps its in/out code: small
        // values there betray that layout even where both read calendar dates (a clock in 2000).
        return (r.time & 0xffu) <= kLargestUsualInOut;
    case RecordLayout::k16:
        return r.userId.size() > 9 || r.workCode > kLargestUsualWorkCode;
    default:
        return false;
    }
}

struct Judgement {
    bool plausible = false;
    std::size_t doubts = 0; // records that fail the test, go back in time or read unusually
    std::size_t years = 0;  // distinct years among the records judged
};

Judgement Judge(std::span<const uint8_t> bytes, RecordLayout layout)
{
    const std::size_t size = RecordSize(layout);
    const std::size_t count = bytes.size() / size;
    const std::size_t judged = std::min(count, kMostJudged);
    std::size_t bad = 0;
    std::size_t backInTime = 0;
    std::size_t unusual = 0;
    std::set<int> years;
    std::optional<uint32_t> previous;
    for (std::size_t i = 0; i < judged; ++i) {
        // Evenly spread, the first and the last record among them, in the log's order.
        const std::size_t index = judged < 2 ? 0 : i * (count - 1) / (judged - 1);
        const AttendanceRecord r = DecodeRecord(bytes.subspan(index * size, size), layout);
        int year = 0;
        if (!HasCalendarDate(r.time, year) || !HasEnrolmentNumberOfItsKind(r, layout)) {
            ++bad;
            continue;
        }
        years.insert(year);
        // Terminals append in time order: a misaligned read jumps back and forth.
        if (previous && r.time < *previous)
            ++backInTime;
        previous = r.time;
        if (Unusual(r, layout))
            ++unusual;
    }
    // A log of a record or two tells little: it may span two years, its second record may be older.
    const bool clustered = years.size() <= kMostYears && years.size() <= std::max<std::size_t>(2, (judged + 1) / 2);
    const bool ordered = backInTime <= 1 || backInTime * 2 < judged;
    const bool plausible = bad <= std::max<std::size_t>(1, judged * kBadPerTen / 10) && ordered && clustered;
    return {plausible, bad + backInTime + unusual, years.size()};
}

} // namespace

std::optional<RecordLayout> DetectRecordLayout(std::span<const uint8_t> records, int64_t announcedCount)
{
    if (records.empty())
        return kRecordLayouts[0];
    std::optional<RecordLayout> best;
    // Smaller is better: the count disagrees, doubtful records, distinct years, rank.
    std::tuple<bool, std::size_t, std::size_t, std::size_t> bestKey{};
    for (std::size_t rank = 0; rank < std::size(kRecordLayouts); ++rank) {
        const RecordLayout layout = kRecordLayouts[rank];
        const std::size_t size = RecordSize(layout);
        if (records.size() % size != 0)
            continue;
        const Judgement judgement = Judge(records, layout);
        if (!judgement.plausible)
            continue;
        const bool countDisagrees =
            announcedCount <= 0 || records.size() / size != static_cast<uint64_t>(announcedCount);
        const auto key = std::make_tuple(countDisagrees, judgement.doubts, judgement.years, rank);
        if (!best || key < bestKey) {
            best = layout;
            bestKey = key;
        }
    }
    return best;
}

} // namespace tarvik::protocol
