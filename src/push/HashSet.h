#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvik::push {

// A set of 64-bit hashes in one flat table (open addressing, linear probing): a spool's index
// holds one per record, up to millions, where a node per entry would cost five times the memory
// and a cache miss per step.
class HashSet {
public:
    bool Contains(uint64_t hash) const;
    void Insert(uint64_t hash);
    std::size_t Size() const { return FSize; }

private:
    std::size_t SlotOf(uint64_t hash) const;
    void Grow();

    std::vector<uint64_t> FSlots; // 0: empty; a hash of 0 is kept as 1
    std::size_t FSize = 0;
};

} // namespace tarvik::push
