#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "sys/Random.h"

namespace tarvik::test {
namespace {

// Every byte is filled, and draws differ: a source that gives zeros, a repeated value or only a
// first part of the buffer fails.
TEST(Random, FillsEveryByteAndNoTwoDrawsAreAlike)
{
    std::set<std::vector<uint8_t>> draws;
    std::array<int, 4> seenInLastByte{};
    for (int i = 0; i < 64; ++i) {
        std::vector<uint8_t> bytes(4099, 0);
        ASSERT_TRUE(sys::FillRandom(bytes));
        draws.insert(bytes);
        ++seenInLastByte[bytes.back() % 4];
    }
    EXPECT_EQ(draws.size(), 64u);
    for (const int seen : seenInLastByte)
        EXPECT_GT(seen, 0);
}

} // namespace
} // namespace tarvik::test
