#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "push/HashSet.h"
#include "push/PushRecord.h"
#include "sys/File.h"

namespace tarvik::push {

// The records a terminal has pushed, one spool line each, in one append-only file; imports take
// them from its front (PushSpoolTake.h) without rewriting it. Records are written at once and
// made durable together: every request that waits for durability while a flush runs is covered
// by the next one (group commit), so many terminals pushing at once share the flushes.
//
// A record already held (same PIN, time and status), whether imported since or not, is not
// stored again. An index of hashes keeps memory small; a hash that matches is confirmed against
// the file, so a collision never drops a record. Writes hold the file's lock (sys::FileLock), so that an
// import in another program never reads a line that is being written or taken back.
//
// A torn last line, left by a crash in the middle of a write, was never acknowledged: opening
// the spool cuts it off. An import that compacts the spool replaces the file under its lock;
// the next write finds the old one unlinked and goes on in the new one.
class PushSpool {
public:
    // Opens or creates the file. Throws sys::ESystemError when it cannot be opened, read or repaired.
    explicit PushSpool(std::filesystem::path spoolFile);
    ~PushSpool();
    PushSpool(const PushSpool&) = delete;
    PushSpool& operator=(const PushSpool&) = delete;

    struct Appended {
        std::size_t Stored = 0;     // new records written
        std::size_t Duplicates = 0; // records held already, or given twice in the call
        uint64_t Ticket = 0;        // pass to MakeDurable
        bool OverQuota = false;     // nothing written: the new records would take the file past the quota
    };
    // Writes the new records, unless they would make the file larger than `quota` bytes. Throws
    // sys::ESystemError when they cannot be written; then none of them is in the spool.
    Appended Append(const std::vector<PushRecord>& records, uint64_t quota = UINT64_MAX);

    // Returns once everything up to `ticket` is on disk. Throws sys::ESystemError when a flush
    // fails; the spool then refuses everything until it is opened again.
    void MakeDurable(uint64_t ticket);

    std::size_t Count() const;

private:
    // Opens the file at its path and reads its index; under FMutex.
    void Open();
    std::unordered_set<std::string> HeldAmong(const std::unordered_set<std::string>& keys) const;
    void ThrowIfBroken() const;

    std::filesystem::path FSpoolFile;
    std::shared_ptr<sys::File> FFile; // shared with a flush running outside the mutex

    mutable std::mutex FMutex;
    std::condition_variable FFlushed;
    HashSet FIndex;
    std::size_t FCount = 0;
    uint64_t FWritten = 0;  // bytes in the file
    uint64_t FAppended = 0; // bytes this object wrote, into every file it had: the tickets
    uint64_t FDurable = 0;  // of those, bytes known to be on disk
    bool FFlushing = false;
    bool FBroken = false;
};

} // namespace tarvik::push
