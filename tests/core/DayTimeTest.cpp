/*
 * Tests the encoding of a date and time as one double, whose whole part counts days from
 * 1899-12-30 and whose fraction is the time of day. It covers known values, the refusal of dates
 * and times that do not exist, decoding back to parts, the decoding of out-of-range counts, and
 * Now.
 */
#include "core/DayTime.h"

#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <tuple>

namespace tarvik {
namespace {

TEST(DayTime, EncodesDatesAsDaysSinceTheOrigin)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    // 2024-02-29 lies 62 days before 2024-05-01: one day to March 1, 31 more to April 1 and 30
    // more to May 1. Hence 45413 − 62 = 45351.
    EXPECT_EQ(EncodeDate(2024, 5, 1), 45413.0);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
}

TEST(DayTime, EncodesTimesAsFractionsOfADay)
{
    EXPECT_EQ(EncodeTime(12, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(EncodeTime(8, 30, 0), 8.5 / 24);
    // The fourth argument is milliseconds, and the last millisecond of a day stays just below 1.
    EXPECT_DOUBLE_EQ(EncodeTime(23, 59, 59, 999), (86'400'000.0 - 1) / 86'400'000.0);
}

TEST(DayTime, RefusesDatesAndTimesThatDoNotExist)
{
    struct Case {
        int y, m, d;
    };
    for (const Case c : {Case{2023, 2, 29}, Case{2024, 2, 30}, Case{2024, 4, 31}, Case{2024, 13, 1}, Case{2024, 0, 1},
                         Case{0, 1, 1}, Case{2024, 1, 0}}) {
        // The sentinel shows that a failed TryEncodeDate leaves its output untouched, while
        // EncodeDate throws instead.
        double out = -7;
        EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, out)) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(out, -7);
        EXPECT_THROW(EncodeDate(c.y, c.m, c.d), std::invalid_argument);
    }
    EXPECT_THROW(EncodeTime(24, 0, 0), std::invalid_argument);
    EXPECT_THROW(EncodeTime(0, 60, 0), std::invalid_argument);
    EXPECT_THROW(EncodeTime(0, 0, 60), std::invalid_argument);
}

TEST(DayTime, DecodesWhatItEncodes)
{
    // 1900 and 2100 are not leap years and 2000 is, and day 28 exists in every month.
    for (int year : {1900, 1999, 2000, 2024, 2100}) {
        for (int month = 1; month <= 12; ++month) {
            const double value = EncodeDate(year, month, 28) + EncodeTime(23, 59, 58, 7);
            const DateTimeParts p = DecodeDateTime(value);
            EXPECT_EQ(p.year, year);
            EXPECT_EQ(p.month, month);
            EXPECT_EQ(p.day, 28);
            EXPECT_EQ(p.hour, 23);
            EXPECT_EQ(p.minute, 59);
            EXPECT_EQ(p.second, 58);
            EXPECT_EQ(p.millisecond, 7);
        }
    }
}

TEST(DayTime, CountsOutsideTheCalendarDecodeAsTheOrigin)
{
    const auto asTuple = [](const DateTimeParts& p) {
        return std::tuple(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond);
    };
    const auto origin = asTuple(DecodeDateTime(0));
    ASSERT_EQ(origin, std::tuple(1899, 12, 30, 0, 0, 0, 0));
    for (const double outside : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(), 1e300, -1e300, 9.3e18, -9.3e18,
                                 EncodeDate(9999, 12, 31) + 1, EncodeDate(1, 1, 1) - 1}) {
        EXPECT_EQ(asTuple(DecodeDateTime(outside)), origin) << outside;
    }
    // The ends of the range stay what they are.
    EXPECT_EQ(asTuple(DecodeDateTime(EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 0))),
              std::tuple(9999, 12, 31, 23, 59, 0, 0));
    // A count below zero keeps its day and reads the fraction forward from it. The count of
    // 0001-01-01 minus 0.5 decodes as that same day at noon, not the day before.
    EXPECT_EQ(asTuple(DecodeDateTime(EncodeDate(1, 1, 1) - 0.5)), std::tuple(1, 1, 1, 12, 0, 0, 0));
}

TEST(DayTime, NowIsTheLocalDateAndTime)
{
    const double before = Now();
    const DateTimeParts p = DecodeDateTime(before);
    EXPECT_GE(p.year, 2024);
    EXPECT_GE(Now(), before);
}

} // namespace
} // namespace tarvik
