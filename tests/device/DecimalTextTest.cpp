/*
 * Checks TryDecimal and DecimalOr against one table of texts: plain signed decimal integers within
 * the int32 range are read, while blanks, surrounding spaces, letters, a doubled or lone sign, hex
 * notation and overflow past 2147483647 are refused.
 */
#include <gtest/gtest.h>

#include "device/DecimalText.h"

namespace tarvik {
namespace {

TEST(DecimalText, ReadsDecimalIntegersAndNothingElse)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {"4370", true, 4370},
        {"-12", true, -12},
        {"+7", true, 7},
        {"007", true, 7},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"COM3", false, 0},
        {"3x", false, 0},
        {"+-3", false, 0},
        {"+", false, 0},
        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(TryDecimal(c.text, value), c.ok) << c.text;
        // Each failing case expects 0 here, so a refused text must leave the output at the 0 it
        // started with.
        EXPECT_EQ(value, c.value) << c.text;
        // DecimalOr gives the read value on success and the fallback, here -99, on every refusal.
        EXPECT_EQ(DecimalOr(c.text, -99), c.ok ? c.value : -99) << c.text;
    }
}

} // namespace
} // namespace tarvik
