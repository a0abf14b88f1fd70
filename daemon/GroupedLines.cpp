/*
 * Keeps devices' lines apart under one lock: the first slot to write a line becomes live and
 * prints at once, other slots' lines wait by slot, and End hands the output to the next slot.
 */
#include "GroupedLines.h"

namespace tarvik::daemon {

void TGroupedLines::Print(const std::string& text)
{
    FOut << text << std::endl;
}

void TGroupedLines::Line(std::size_t slot, const std::string& text)
{
    const std::lock_guard lock(FLock);
    if (!FLive)
        FLive = slot;
    if (*FLive == slot)
        Print(text);
    else
        FWaiting[slot].push_back(text);
}

void TGroupedLines::End(std::size_t slot)
{
    const std::lock_guard lock(FLock);
    if (FLive != slot) {
        FEnded[slot] = true;
        // Makes the slot's entry exist even when it wrote nothing, so the loop in End still finds
        // it and clears its ended mark.
        FWaiting[slot];
        return;
    }
    FLive.reset();
    // Devices that have ended come out first, whole; then one still running takes over.
    while (!FWaiting.empty()) {
        auto next = FWaiting.begin();
        for (auto it = FWaiting.begin(); it != FWaiting.end(); ++it) {
            if (FEnded.count(it->first)) {
                next = it;
                break;
            }
        }
        for (const std::string& text : next->second)
            Print(text);
        const std::size_t nextSlot = next->first;
        FWaiting.erase(next);
        // A slot found in FEnded is done and fully printed, so the loop goes on; otherwise it is
        // still running and becomes live. E.g. live 0 ends, 2 has ended, 1 runs: 2 prints first,
        // then 1 takes over.
        if (FEnded.erase(nextSlot) == 0) {
            FLive = nextSlot;
            return;
        }
    }
}

} // namespace tarvik::daemon
