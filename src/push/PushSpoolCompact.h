#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace tarvik::push {

// How many taken records a compacted spool keeps before its untaken ones, so that a terminal
// sending its records again (a stamp reset, a backfill) is still recognised: more than a
// terminal holds.
inline constexpr std::size_t kKeptTakenRecords = 200000;

// Removes the taken records from the front of a device's spool but the last `keepTaken`, so that
// the spool does not grow for ever. The rest is written to "<id>.spool.next" and flushed; a note
// "<id>.compacting" with the new taken mark is written; the new file is renamed over the spool
// (the receiver, blocked on the spool's lock meanwhile, goes on in the new file); the taken mark
// follows and the note goes. Run by an import after it took its records, with the run lock held.
// Throws sys::ESystemError when a file cannot be read or written or the spool cannot be replaced
// (Windows without POSIX renames refuses while the receiver holds it open); the attempt is then
// settled at once where it can be, else by the next SettleCompaction, as a crash at any point is.
void CompactSpool(const std::filesystem::path& folder, int32_t deviceId, std::size_t keepTaken);

// Finishes or undoes a compaction that a crash interrupted: with the note and the new file both
// there the spool was not replaced yet, and both go; with the note alone it was, and the taken
// mark follows the note. Call before the taken mark is read.
void SettleCompaction(const std::filesystem::path& folder, int32_t deviceId);

} // namespace tarvik::push
