/*
 * Checks the daily import schedule in a time zone set for the test: whether the import is due,
 * when it next runs, how a UTC moment becomes a local day count and when the next minute's check
 * falls. Utc gives exact UTC moments and Local gives day counts whose fraction is the time of day;
 * ExpectDue sets Central European time, turns each case's moment into a local day count and asks
 * IsImportDue. Cases that need summer time rules are skipped where the C runtime cannot read them.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <span>

#include "import/ImportSchedule.h"
#include "Platform.h"
#include "TempFiles.h"
#include "core/DayTime.h"

namespace tarvik {
namespace {

using namespace std::chrono;

// Central European time: the clock moves forward from 02:00 to 03:00 on 29 March 2026 and back
// from 03:00 to 02:00 on 25 October 2026.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// A moment in UTC built from the calendar alone, so each case states its instant with no time zone
// involved.
system_clock::time_point Utc(int y, int mo, int d, int h, int mi)
{
    return sys_days{year{y} / mo / d} + hours{h} + minutes{mi};
}

// A local date and time as a day count with the time of day as its fraction, the form of the last
// import and of LocalDayCount's result.
double Local(int y, int mo, int d, int h, int mi)
{
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, 0);
}

struct DueCase {
    const char* what;
    bool autoImport;
    double importTime;
    double lastImport;
    system_clock::time_point now;
    bool due;
};

void ExpectDue(std::span<const DueCase> cases)
{
    // The zone stays set for the whole loop, since LocalDayCount depends on it; each case's text
    // labels its failure.
    const test::ScopedTimeZone zone(kCentralEurope);
    for (const DueCase& c : cases) {
        EXPECT_EQ(IsImportDue(c.autoImport, c.importTime, c.lastImport, LocalDayCount(c.now)), c.due) << c.what;
    }
}

// The Windows C runtime reads a TZ value's zone names and offsets but not its rules of summer time
// (it takes the United States' instead), so Central Europe's clock changes cannot be set up there.
constexpr const char* kNoTimeZoneRules = "the C runtime does not read the summer time rules of TZ";

const double kNoon = EncodeTime(12, 0, 0);
const double kHalfPastTwo = EncodeTime(2, 30, 0);

TEST(Schedule, TheDaysImportIsDueOnceAfterItsTimeInLocalTime)
{
    // In May Central Europe is two hours ahead of UTC: with the time at noon and the last import
    // the day before, 10:00 UTC is 12:00 local and due, while 09:59 UTC is 11:59 local and not.
    const DueCase cases[] = {
        {"due at the import time (12:00 CEST is 10:00 UTC)", true, kNoon, Local(2026, 5, 3, 12, 1),
         Utc(2026, 5, 4, 10, 0), true},
        {"not yet due a minute before", true, kNoon, Local(2026, 5, 3, 12, 1), Utc(2026, 5, 4, 9, 59), false},
        {"not again once done today", true, kNoon, Local(2026, 5, 4, 12, 0), Utc(2026, 5, 4, 14, 0), false},
        {"off", false, kNoon, Local(2026, 5, 3, 12, 0), Utc(2026, 5, 4, 14, 0), false},
        {"a missed day is caught up once the time has passed", true, EncodeTime(9, 0, 0), Local(2026, 4, 28, 9, 0),
         Utc(2026, 5, 4, 8, 0), true},
        {"a missed day waits for today's time", true, kNoon, Local(2026, 4, 28, 9, 0), Utc(2026, 5, 4, 8, 0), false},
        {"never imported before", true, kNoon, 0.0, Utc(2026, 5, 4, 10, 30), true},
        {"settings changed while running: the time moved earlier, past now", true, EncodeTime(11, 0, 0),
         Local(2026, 5, 3, 15, 0), Utc(2026, 5, 4, 10, 0), true},
        {"settings changed while running: the time moved later", true, EncodeTime(15, 0, 0), Local(2026, 5, 3, 15, 0),
         Utc(2026, 5, 4, 10, 0), false},
        {"settings changed while running: turned on after today's time", true, kNoon, Local(2026, 5, 3, 12, 0),
         Utc(2026, 5, 4, 16, 0), true},
    };
    ExpectDue(cases);
}

TEST(Schedule, TheDaysImportFollowsTheClockChanges)
{
    if (!test::kPosixTimeZoneRules)
        GTEST_SKIP() << kNoTimeZoneRules;
    // On 29 March 00:59 UTC is 01:59 CET and 01:00 UTC is already 03:00 CEST; on 25 October 00:30
    // UTC and 01:30 UTC both read 02:30, first CEST then CET, and only the first is due because
    // the second finds that day's import done.
    const DueCase cases[] = {
        {"clock moved forward: 01:59 CET is before the skipped 02:30", true, kHalfPastTwo, Local(2026, 3, 28, 2, 30),
         Utc(2026, 3, 29, 0, 59), false},
        {"clock moved forward: due at 03:00 CEST, the first minute after the skipped 02:30", true, kHalfPastTwo,
         Local(2026, 3, 28, 2, 30), Utc(2026, 3, 29, 1, 0), true},
        {"repeated hour: the first 02:30 (CEST) is due", true, kHalfPastTwo, Local(2026, 10, 24, 2, 30),
         Utc(2026, 10, 25, 0, 30), true},
        {"repeated hour: the second 02:30 (CET) is not, after the first ran", true, kHalfPastTwo,
         Local(2026, 10, 25, 2, 30), Utc(2026, 10, 25, 1, 30), false},
    };
    ExpectDue(cases);
}

TEST(Schedule, TheNextRunIsTodaysTimeTomorrowsOrNowWhileDue)
{
    const double noon = EncodeTime(12, 0, 0);
    const double now = Local(2026, 5, 4, 10, 30);
    const struct {
        const char* what;
        bool autoImport;
        double lastImport;
        double now;
        std::optional<double> next;
    } cases[] = {
        {"off", false, 0.0, now, std::nullopt},
        {"not yet today", true, Local(2026, 5, 3, 12, 0), now, Local(2026, 5, 4, 12, 0)},
        {"today's has run", true, Local(2026, 5, 4, 9, 0), now, Local(2026, 5, 5, 12, 0)},
        {"due: it runs at once", true, Local(2026, 5, 3, 12, 0), Local(2026, 5, 4, 13, 0), Local(2026, 5, 4, 13, 0)},
        {"today's ran after its time", true, Local(2026, 5, 4, 12, 1), Local(2026, 5, 4, 13, 0),
         Local(2026, 5, 5, 12, 0)},
    };
    for (const auto& c : cases) {
        const std::optional<double> next = NextImportTime(c.autoImport, noon, c.lastImport, c.now);
        ASSERT_EQ(next.has_value(), c.next.has_value()) << c.what;
        if (next) {
            // Day counts made by adding a date and a time may differ in their last bits, so they
            // are compared within a small tolerance.
            EXPECT_NEAR(*next, *c.next, 1e-9) << c.what;
        }
    }
}

TEST(Schedule, LocalTimeFollowsTheTimeZone)
{
    const test::ScopedTimeZone zone(kCentralEurope);
    EXPECT_EQ(LocalDayCount(Utc(2026, 5, 4, 10, 0)), Local(2026, 5, 4, 12, 0));
    // 23:30 UTC on the year's last day is 00:30 CET on 1 January, so the local day count moves
    // into the next year.
    EXPECT_EQ(LocalDayCount(Utc(2026, 12, 31, 23, 30)), Local(2027, 1, 1, 0, 30));
}

TEST(Schedule, LocalTimeFollowsTheClockChanges)
{
    if (!test::kPosixTimeZoneRules)
        GTEST_SKIP() << kNoTimeZoneRules;
    const test::ScopedTimeZone zone(kCentralEurope);
    EXPECT_EQ(LocalDayCount(Utc(2026, 3, 29, 1, 0)), Local(2026, 3, 29, 3, 0));
    // Both moments read 02:30 locally, so the repeated hour gives equal day counts.
    EXPECT_EQ(LocalDayCount(Utc(2026, 10, 25, 0, 30)), LocalDayCount(Utc(2026, 10, 25, 1, 30)));
}

TEST(Schedule, TheNextCheckIsTheStartOfTheNextMinute)
{
    const auto at = Utc(2026, 5, 4, 10, 0);
    EXPECT_EQ(NextCheck(at), at + minutes(1));
    // A moment on the minute gives the following minute, and one 59 seconds in gives that same
    // minute.
    EXPECT_EQ(NextCheck(at + seconds(59)), at + minutes(1));
}

} // namespace
} // namespace tarvik
