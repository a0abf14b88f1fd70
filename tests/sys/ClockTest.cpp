#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "TempFiles.h"
#include "sys/Clock.h"

namespace tarvik::test {
namespace {

TEST(Clock, TheOffsetFromUtcIsTheTimeZonesInSeconds)
{
    // 15 January 2024 12:00 UTC; zones in the form that both C libraries read (west of UTC positive).
    const std::time_t moment = 1705320000;
    const struct {
        const char* zone;
        long offset;
    } cases[] = {{"UTC0", 0}, {"AST-3", 3 * 3600}, {"NPT-5:45", 5 * 3600 + 45 * 60}, {"EST5", -5 * 3600}};
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(sys::UtcOffset(moment), c.offset) << c.zone;
        const std::tm local = sys::LocalTime(moment);
        const std::tm utc = sys::UtcTime(moment);
        EXPECT_EQ(utc.tm_hour, 12);
        EXPECT_EQ((local.tm_hour * 60 + local.tm_min) - (utc.tm_hour * 60 + utc.tm_min), c.offset / 60) << c.zone;
    }
}

} // namespace
} // namespace tarvik::test
