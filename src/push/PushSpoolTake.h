#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "push/PushRecord.h"

namespace tarvik::push {

// An import takes a device's records from the front of its spool without rewriting it, so that
// the receiver keeps appending meanwhile, and with a crash at any point losing and doubling
// nothing:
//   1. ReadUntaken gives the records after the taken mark;
//   2. BeginTake notes durably what is being taken, before the operation is saved;
//   3. the import saves its operation file;
//   4. CommitTake moves the taken mark (durably), or DropTake leaves the records in the spool;
//      either removes the note.
// A note found at the start of the next import was left by a crash: SettleTake commits it when
// an operation file of the device was saved after the note was written, and drops it otherwise.
// It settles an interrupted compaction of the spool (PushSpoolCompact.h) first.

// A spool line that is not a record (damaged, or written by a version with other rules): it is
// taken with the others, so that it never stops them.
struct UnreadableLine {
    std::string Text;
    std::string Error;

    bool operator==(const UnreadableLine&) const = default;
};

struct UntakenRecords {
    std::vector<PushRecord> Records;
    std::vector<UnreadableLine> Unreadable;
    uint64_t To = 0; // where the records end in the spool
};

// Throws sys::ESystemError when the spool cannot be read.
UntakenRecords ReadUntaken(const std::filesystem::path& folder, int32_t deviceId);

void BeginTake(const std::filesystem::path& folder, int32_t deviceId, uint64_t to);
void CommitTake(const std::filesystem::path& folder, int32_t deviceId);
void DropTake(const std::filesystem::path& folder, int32_t deviceId);

// `savedSince(time)`: whether an operation file of the device was written at or after `time`.
void SettleTake(const std::filesystem::path& folder, int32_t deviceId,
                const std::function<bool(std::filesystem::file_time_type)>& savedSince);

} // namespace tarvik::push
