#include <gtest/gtest.h>

#include "push/HashSet.h"

namespace tarvik::push {
namespace {

TEST(HashSet, HoldsEveryInsertedHashThroughGrowthAndNothingElse)
{
    HashSet set;
    EXPECT_FALSE(set.Contains(0));
    // Hashes alike in their low bits, in their high bits, and the zero the table marks empty with.
    std::vector<uint64_t> hashes{0, 1};
    for (uint64_t i = 1; i <= 5000; ++i) {
        hashes.push_back(i << 40);
        hashes.push_back(i * 0x9E3779B97F4A7C15ull);
    }
    for (const uint64_t h : hashes)
        set.Insert(h);
    for (const uint64_t h : hashes)
        set.Insert(h);                        // again: no second entry
    EXPECT_EQ(set.Size(), hashes.size() - 1); // 0 and 1 are kept as one
    for (const uint64_t h : hashes)
        EXPECT_TRUE(set.Contains(h)) << h;
    for (uint64_t i = 5001; i <= 6000; ++i)
        EXPECT_FALSE(set.Contains(i << 40)) << i;
}

} // namespace
} // namespace tarvik::push
