/*
 * Appends pushed records to a spool file, skipping those already held, and makes them durable
 * through shared flushes. Open takes the file's exclusive lock, cuts off a torn last line and
 * rebuilds the hash index, count and write offset. Append, under FMutex and the file's lock,
 * checks each record's key against the index and rereads the file only for keys that match. It
 * writes the new lines at FWritten and returns a ticket counted in FAppended's bytes. MakeDurable
 * lets one caller flush outside the mutex while the others wait on FFlushed. After a failed
 * truncate or flush FBroken is set, and Append, like MakeDurable for a ticket not yet durable,
 * throws.
 */
#include "push/PushSpool.h"

#include <cerrno>
#include <exception>
#include <fstream>
#include <functional>
#include <optional>
#include <string_view>

#include "sys/DurableFile.h"
#include "sys/FileLock.h"
#include "sys/SystemError.h"

namespace tarvik::push {

namespace {

// A filter only: Append confirms a match against the file's keys, so two keys sharing a hash never
// lose a record.
uint64_t KeyHash(std::string_view key)
{
    return std::hash<std::string_view>{}(key);
}

// Calls take(line) for each complete line of the file.
template <typename Take> void ForEachLineOf(const std::filesystem::path& file, Take take)
{
    // A file that is missing, or whose existence cannot be checked, reads as having no lines.
    std::error_code missing;
    if (!std::filesystem::exists(file, missing))
        return;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw sys::ESystemError(errno, "Cannot read file", file);
    std::string line;
    // A last line without its newline ends in eof and is skipped: the text "a\nb" gives only "a".
    while (std::getline(in, line))
        if (!in.eof())
            take(std::string_view{line});
    if (in.bad())
        throw sys::ESystemError(EIO, "Cannot read file", file);
}

} // namespace

PushSpool::PushSpool(std::filesystem::path spoolFile) : FSpoolFile(std::move(spoolFile))
{
    const std::lock_guard lock(FMutex);
    Open();
}

PushSpool::~PushSpool() = default;

void PushSpool::Open()
{
    // Tries again until the file opened at the path is still linked once its lock is held.
    for (;;) {
        auto file = std::make_shared<sys::File>(sys::OpenDurably(FSpoolFile));
        const auto lock = sys::FileLock::Take(*file, sys::FileLock::Kind::Exclusive);
        if (file->IsRemoved())
            continue; // replaced while this waited for the lock
        const uint64_t size = file->Size();
        HashSet index;
        std::size_t count = 0;
        uint64_t complete = 0;
        ForEachLineOf(FSpoolFile, [&](std::string_view line) {
            // The +1 counts the newline that getline strips, so complete ends just after the last
            // whole line. A size of 105 with complete at 100 cuts off 5 bytes of torn line.
            complete += line.size() + 1;
            index.Insert(KeyHash(SpoolLineKey(line)));
            ++count;
        });
        if (complete != size) {
            file->Truncate(complete);
            file->Flush();
        }
        FFile = std::move(file);
        FIndex = std::move(index);
        FCount = count;
        // FWritten is an offset in this file; FAppended goes on counting across files, so tickets
        // stay comparable after a reopen.
        FWritten = complete;
        // An import that compacted the spool flushed the whole new file, records appended here included.
        FDurable = FAppended;
        return;
    }
}

std::size_t PushSpool::Count() const
{
    std::lock_guard lock(FMutex);
    return FCount;
}

void PushSpool::ThrowIfBroken() const
{
    if (FBroken)
        throw sys::ESystemError(EIO, "Cannot write file", FSpoolFile, "an earlier write or flush failed");
}

// Append calls this only for keys the index matched, with FMutex and the file's lock held, so no
// line changes while it reads.
std::unordered_set<std::string> PushSpool::HeldAmong(const std::unordered_set<std::string>& keys) const
{
    std::unordered_set<std::string> held;
    const auto look = [&](std::string_view line) {
        const std::string key = SpoolLineKey(line);
        if (keys.count(key))
            held.insert(key);
    };
    ForEachLineOf(FSpoolFile, look);
    return held;
}

PushSpool::Appended PushSpool::Append(const std::vector<PushRecord>& records, uint64_t quota)
{
    std::lock_guard lock(FMutex);
    ThrowIfBroken();
    // The lock comes before the IsRemoved check, so a compaction cannot replace the file between
    // the check and the write.
    std::optional<sys::FileLock> fileLock = sys::FileLock::Take(*FFile, sys::FileLock::Kind::Exclusive);
    while (FFile->IsRemoved()) {
        // An import compacted the spool into a new file, which holds every record written here.
        fileLock.reset();
        Open();
        fileLock = sys::FileLock::Take(*FFile, sys::FileLock::Kind::Exclusive);
    }

    std::vector<std::string> keys;
    keys.reserve(records.size());
    std::unordered_set<std::string> suspects;
    for (const PushRecord& r : records) {
        keys.push_back(DedupeKey(r));
        if (FIndex.Contains(KeyHash(keys.back())))
            suspects.insert(keys.back());
    }
    // With no index match the file is not read at all.
    const std::unordered_set<std::string> held = suspects.empty() ? suspects : HeldAmong(suspects);

    Appended result;
    std::string out;
    std::unordered_set<std::string_view> batch;
    std::vector<uint64_t> newHashes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The views in batch point into keys, which outlives it; batch catches a key given twice
        // in one call.
        if (held.count(keys[i]) || !batch.insert(keys[i]).second) {
            ++result.Duplicates;
            continue;
        }
        AppendSpoolLine(out, records[i]);
        newHashes.push_back(KeyHash(keys[i]));
        ++result.Stored;
    }
    // Only new bytes count, so a call of duplicates alone is never over quota. With FWritten 900,
    // out 200 and quota 1000 nothing is written and the index stays unchanged.
    if (!out.empty() && FWritten + out.size() > quota)
        return {.OverQuota = true};

    try {
        FFile->WriteAt(FWritten, out);
    } catch (const sys::ESystemError&) {
        // Nothing of a failed call may stay: a later record would follow a torn line.
        try {
            FFile->Truncate(FWritten);
        } catch (const sys::ESystemError&) {
            FBroken = true;
        }
        throw;
    }
    FWritten += out.size();
    FAppended += out.size();
    for (const uint64_t hash : newHashes)
        FIndex.Insert(hash);
    FCount += result.Stored;
    // The ticket is the end of these bytes in FAppended's count, which MakeDurable compares with
    // FDurable.
    result.Ticket = FAppended;
    return result;
}

void PushSpool::MakeDurable(uint64_t ticket)
{
    std::unique_lock lock(FMutex);
    while (FDurable < ticket) {
        ThrowIfBroken();
        // Another caller's flush is running: wait for it, then check again whether it covered this
        // ticket.
        if (FFlushing) {
            FFlushed.wait(lock);
            continue;
        }
        // This caller flushes for everyone: whatever is written by now is covered.
        FFlushing = true;
        // Only bytes appended by now are claimed; later appends may or may not reach the disk with
        // this flush.
        const uint64_t target = FAppended;
        const std::shared_ptr<sys::File> file = FFile; // kept open even if Append moves to a new file meanwhile
        lock.unlock();
        std::exception_ptr failure;
        try {
            file->Flush();
        } catch (const sys::ESystemError&) {
            failure = std::current_exception();
        }
        lock.lock();
        FFlushing = false;
        if (failure)
            FBroken = true; // after a failed flush the kernel may have dropped the pages
        else
            FDurable = std::max(FDurable, target);
        FFlushed.notify_all();
        if (failure)
            std::rethrow_exception(failure);
    }
}

} // namespace tarvik::push
