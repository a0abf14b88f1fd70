/*
 * Tests two helpers that keep journal lines readable and bounded. JournalText renders a value
 * taken from a caller so that it can neither end a journal line nor pass control bytes through,
 * and cuts it to a length with "…". WarningSummary decides whether a warning of a given kind from
 * a given address is journaled at once or only counted, and Due hands back one summary line for
 * each period that ended with a count.
 */
#include <gtest/gtest.h>

#include "push/JournalText.h"
#include "push/WarningSummary.h"

namespace tarvik::push {
namespace {

TEST(JournalText, ShowsWhatAValueHoldsWithoutLettingItEndOrForgeALine)
{
    const struct {
        std::string value;
        std::string shown;
    } cases[] = {
        {"CQZ7", "CQZ7"},
        {"بوابة 7", "بوابة 7"}, // UTF-8 stays as it is
        {"X\n<3>FORGED", "X\\n<3>FORGED"},
        {"a\r\tb\\c", "a\\r\\tb\\\\c"},
        {"\x1b[31m\x7f", "\\x1b[31m\\x7f"},
        {std::string("\0z", 2), "\\x00z"},
        {"\xff\xc3 \xe2\x82", "\\xff\\xc3 \\xe2\\x82"},            // not UTF-8, or cut short
        {"\xc0\xaf \xed\xa0\x80", "\\xc0\\xaf \\xed\\xa0\\x80"},    // overlong, a surrogate
        {"\xc2\x85|\xe2\x80\xa8|\xe2\x80\xa9", "\\u0085|\\u2028|\\u2029"}, // line breaks of Unicode
    };
    for (const auto& c : cases)
        EXPECT_EQ(JournalText(c.value), c.shown) << c.shown;
    // The default cut is 120 characters, and the "…" is added only past it. The limit counts
    // characters of the value and not bytes or escapes: two Arabic letters are four bytes, and
    // three newlines show as six characters.
    EXPECT_EQ(JournalText(std::string(200, 'A')), std::string(120, 'A') + "…");
    EXPECT_EQ(JournalText("ابجد", 2), "اب…");
    EXPECT_EQ(JournalText(std::string(10, '\n'), 3), "\\n\\n\\n…");
    EXPECT_EQ(JournalText(std::string(120, 'A')), std::string(120, 'A'));
}

TEST(WarningSummary, JournalsTheFirstOfAKindFromAnAddressAndCountsTheRestForOneLineAMinute)
{
    // Take returns true when the warning should be journaled now. Repeats within the minute are
    // counted. At 60 s the counted 1000 come out as one line, and at 62 s a new period journals
    // the first warning again.
    WarningSummary summary;
    const auto start = WarningSummary::Clock::time_point{} + std::chrono::hours{1};
    const auto at = [&](int seconds) { return start + std::chrono::seconds{seconds}; };
    EXPECT_TRUE(summary.Take("unknown terminal", "10.0.0.7", at(0)));
    EXPECT_TRUE(summary.Take("unknown path", "10.0.0.7", at(0)));    // another kind
    EXPECT_TRUE(summary.Take("unknown terminal", "10.0.0.8", at(1))); // another address
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(summary.Take("unknown terminal", "10.0.0.7", at(1 + i % 50)));
    EXPECT_TRUE(summary.Due(at(59)).empty());
    EXPECT_EQ(summary.Due(at(60)),
              std::vector<std::string>{"1000 more warnings (unknown terminal) from 10.0.0.7 in the last minute"});
    EXPECT_TRUE(summary.Due(at(61)).empty()); // the other periods ended with nothing counted
    EXPECT_TRUE(summary.Take("unknown terminal", "10.0.0.7", at(62)));
    EXPECT_FALSE(summary.Take("unknown terminal", "10.0.0.7", at(63)));
}

TEST(WarningSummary, AddressesBeyondTheMostFollowedShareOneCount)
{
    // The constructor here takes an hour period and follows two addresses. The third address opens
    // the shared count, so its first warning is still journaled, and the 96 from addresses 4 to 99
    // are counted together under "other addresses".
    WarningSummary summary(std::chrono::hours{1}, 2);
    const auto now = WarningSummary::Clock::time_point{} + std::chrono::hours{5};
    EXPECT_TRUE(summary.Take("slow header", "10.0.0.1", now));
    EXPECT_TRUE(summary.Take("slow header", "10.0.0.2", now));
    EXPECT_TRUE(summary.Take("slow header", "10.0.0.3", now));
    for (int i = 4; i < 100; ++i)
        EXPECT_FALSE(summary.Take("slow header", "10.0.0." + std::to_string(i), now));
    EXPECT_EQ(summary.Due(now + std::chrono::hours{1}),
              std::vector<std::string>{"96 more warnings (slow header) from other addresses in the last hour"});
}

} // namespace
} // namespace tarvik::push
