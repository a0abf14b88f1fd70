/*
 * Checks the system time helpers against the C library's behaviour. Under the C locale, the date
 * and time formats must be fixed strings. ParseTime must read each text into a std::tm the way
 * strptime does, returning the unread remainder, or nullptr when the text does not match. Each
 * table case starts from a zeroed tm and compares the remainder and six tm fields.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "sys/TimeFormats.h"

namespace tarvik::test {
namespace {

// The C locale, which every process starts in, writes dates and times alike on every system.
TEST(TimeFormats, TheCLocalesAreTheSameOnEverySystem)
{
    // Asserted rather than expected, so the format checks below run only while the process is
    // still in the C locale; any other locale would change both strings.
    ASSERT_STREQ(std::setlocale(LC_TIME, nullptr), "C");
    EXPECT_EQ(sys::LocaleDateFormat(), "%m/%d/%y");
    EXPECT_EQ(sys::LocaleTimeFormat(), "%H:%M:%S");
}

// What the C library's strptime makes of each text (glibc's, recorded); every system reads alike.
TEST(TimeFormats, TextsAreReadAsTheCLibraryReadsThem)
{
    struct Case {
        const char* format;
        const char* text;
        const char* rest; // nullptr: no match
        // These are std::tm values: years count from 1900 and months from 0, so 7 May 2024 is 124,
        // 4, 7.
        int year, month, day, hour, minute, second;
    };
    // The two %y cases follow the POSIX pivot: 69 reads as 1969 (69) and 68 as 2068 (168).
    const std::vector<Case> cases = {
        {"%d.%m.%Y", "07.05.2024", "", 124, 4, 7, 0, 0, 0},
        {"%d.%m.%Y", "7.5.2024", "", 124, 4, 7, 0, 0, 0},
        {"%m/%d/%Y %H:%M:%S", "05/07/2024 14:30:15", "", 124, 4, 7, 14, 30, 15},
        {"%m/%d/%Y %H:%M:%S", "05/07/2024   14:30:15", "", 124, 4, 7, 14, 30, 15},
        {"%Y-%m-%d", "2024-05-07 09:05", " 09:05", 124, 4, 7, 0, 0, 0},
        {"%I:%M:%S %p", "02:30:15 PM", "", 0, 0, 0, 14, 30, 15},
        {"%I:%M:%S %p", "12:30:15 am", "", 0, 0, 0, 0, 30, 15},
        {"%I:%M:%S %p", "12:30:15 PM", "", 0, 0, 0, 12, 30, 15},
        {"%d %b %Y", "22 Nov 2033", "", 133, 10, 22, 0, 0, 0},
        {"%d %B %Y", "22 november 2033", "", 133, 10, 22, 0, 0, 0},
        {"%y", "69", "", 69, 0, 0, 0, 0, 0},
        {"%y", "68", "", 168, 0, 0, 0, 0, 0},
        {"%H%%", "14%", "", 0, 0, 0, 14, 0, 0},
        {"%d.%m.%Y", "32.05.2024", nullptr, 0, 0, 0, 0, 0, 0},
        {"%d.%m.%Y", "07.13.2024", nullptr, 0, 0, 0, 0, 0, 0},
        {"%H:%M", "24:00", nullptr, 0, 0, 0, 0, 0, 0},
        {"%H:%M", "14-30", nullptr, 0, 0, 0, 0, 0, 0},
        {"%d.%m.%Y", "", nullptr, 0, 0, 0, 0, 0, 0},
        {"%I %p", "02 XM", nullptr, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Zeroed so that fields the format never sets compare as 0, which is why the time-only
        // cases expect year, month and day 0.
        std::tm tm{};
        const char* rest = sys::ParseTime(c.text, c.format, tm);
        if (c.rest == nullptr) {
            EXPECT_EQ(rest, nullptr) << c.format << " " << c.text;
            continue;
        }
        // Asserted so that EXPECT_STREQ below never reads a null remainder.
        ASSERT_NE(rest, nullptr) << c.format << " " << c.text;
        EXPECT_STREQ(rest, c.rest) << c.format << " " << c.text;
        EXPECT_EQ(tm.tm_year, c.year) << c.format << " " << c.text;
        EXPECT_EQ(tm.tm_mon, c.month) << c.format << " " << c.text;
        EXPECT_EQ(tm.tm_mday, c.day) << c.format << " " << c.text;
        EXPECT_EQ(tm.tm_hour, c.hour) << c.format << " " << c.text;
        EXPECT_EQ(tm.tm_min, c.minute) << c.format << " " << c.text;
        EXPECT_EQ(tm.tm_sec, c.second) << c.format << " " << c.text;
    }
}

} // namespace
} // namespace tarvik::test
