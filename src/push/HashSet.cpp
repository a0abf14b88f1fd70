#include "push/HashSet.h"

namespace tarvik::push {

namespace {

uint64_t Stored(uint64_t hash)
{
    return hash == 0 ? 1 : hash;
}

} // namespace

std::size_t HashSet::SlotOf(uint64_t hash) const
{
    // The table's size is a power of two; the high bits mix in for hashes that differ only there.
    const std::size_t mask = FSlots.size() - 1;
    std::size_t slot = static_cast<std::size_t>(hash ^ (hash >> 32)) & mask;
    while (FSlots[slot] != 0 && FSlots[slot] != hash)
        slot = (slot + 1) & mask;
    return slot;
}

bool HashSet::Contains(uint64_t hash) const
{
    return FSize != 0 && FSlots[SlotOf(Stored(hash))] != 0;
}

void HashSet::Insert(uint64_t hash)
{
    // At most half full, so that probes stay short.
    if (2 * (FSize + 1) > FSlots.size())
        Grow();
    const uint64_t stored = Stored(hash);
    uint64_t& slot = FSlots[SlotOf(stored)];
    if (slot == 0) {
        slot = stored;
        ++FSize;
    }
}

void HashSet::Grow()
{
    std::vector<uint64_t> old(FSlots.empty() ? 16 : 2 * FSlots.size(), 0);
    old.swap(FSlots);
    for (const uint64_t stored : old)
        if (stored != 0)
            FSlots[SlotOf(stored)] = stored;
}

} // namespace tarvik::push
