/*
 * EmployeeNumberOf yields a number only for a pin of ASCII digits whose value fits a signed 32-bit
 * integer; leading zeros are allowed. NormalisedPin drops those zeros and keeps one "0" for an
 * all-zero pin. In these cases it returns every other pin as given.
 */
#include <gtest/gtest.h>

#include "core/EmployeeNumber.h"

namespace tarvik {
namespace {

TEST(EmployeeNumber, TakesDigitsWithoutLeadingZerosAndNothingElse)
{
    struct Case {
        const char* pin;
        std::optional<int32_t> number;
        const char* normalised;
    };
    const Case cases[] = {
        {"7", 7, "7"},
        {"007", 7, "7"},
        {"0", 0, "0"},
        {"000", 0, "0"},
        {"2147483647", 2147483647, "2147483647"},
        {"0002147483647", 2147483647, "2147483647"},
        {"2147483648", std::nullopt, "2147483648"},
        {"99999999999", std::nullopt, "99999999999"},
        {"ABC", std::nullopt, "ABC"},
        {"A07", std::nullopt, "A07"},
        {" 5", std::nullopt, " 5"},
        {"5 ", std::nullopt, "5 "},
        {"-5", std::nullopt, "-5"},
        {"+5", std::nullopt, "+5"},
        {"", std::nullopt, ""},
        {"\xD9\xA5", std::nullopt, "\xD9\xA5"}, // an Arabic-Indic five
    };
    // The quotes in the messages make leading and trailing spaces visible.
    for (const Case& c : cases) {
        EXPECT_EQ(EmployeeNumberOf(c.pin), c.number) << '"' << c.pin << '"';
        EXPECT_EQ(NormalisedPin(c.pin), c.normalised) << '"' << c.pin << '"';
    }
}

} // namespace
} // namespace tarvik
