#include "push/PushSpool.h"

#include "push/DurableFile.h"
#include "push/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace tarvik::push {

namespace {

uint64_t KeyHash(std::string_view key)
{
    return std::hash<std::string_view>{}(key);
}

// The key of a spool line: its first three fields as they stand.
std::string_view LineKey(std::string_view line)
{
    std::size_t at = 0;
    for (int tabs = 0; tabs < 3; ++tabs) {
        at = line.find('\t', at);
        if (at == std::string_view::npos)
            return line;
        ++at;
    }
    return line.substr(0, at - 1);
}

// Calls take(line) for each complete line of the file.
template <typename Take> void ForEachLineOf(const std::filesystem::path& file, Take take)
{
    std::error_code missing;
    if (!std::filesystem::exists(file, missing))
        return;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        ThrowFileError("cannot read", file);
    std::string line;
    while (std::getline(in, line))
        if (!in.eof())
            take(std::string_view{line});
    if (in.bad())
        ThrowFileError("cannot read", file);
}

} // namespace

PushSpool::PushSpool(std::filesystem::path spoolFile) : FSpoolFile(std::move(spoolFile))
{
    const bool existed = std::filesystem::exists(FSpoolFile);
    FFd = ::open(FSpoolFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFd < 0)
        ThrowFileError("cannot open", FSpoolFile);
    try {
        if (!existed)
            SyncFolder(FSpoolFile.parent_path());
        const FileLock lock(FFd, LOCK_EX);
        const off_t size = ::lseek(FFd, 0, SEEK_END);
        if (size < 0)
            ThrowFileError("cannot read", FSpoolFile);
        uint64_t complete = 0;
        ForEachLineOf(FSpoolFile, [&](std::string_view line) {
            complete += line.size() + 1;
            FIndex.insert(KeyHash(LineKey(line)));
            ++FCount;
        });
        if (complete != static_cast<uint64_t>(size)) {
            if (::ftruncate(FFd, static_cast<off_t>(complete)) != 0 || ::fdatasync(FFd) != 0)
                ThrowFileError("cannot cut the torn last line of", FSpoolFile);
        }
        FWritten = FDurable = complete;
    } catch (...) {
        ::close(FFd);
        throw;
    }
}

PushSpool::~PushSpool()
{
    ::close(FFd);
}

std::size_t PushSpool::Count() const
{
    std::lock_guard lock(FMutex);
    return FCount;
}

void PushSpool::ThrowIfBroken() const
{
    if (FBroken)
        throw std::system_error(std::make_error_code(std::errc::io_error),
                                "an earlier write or flush failed on " + FSpoolFile.string());
}

std::unordered_set<std::string> PushSpool::HeldAmong(const std::unordered_set<std::string>& keys) const
{
    std::unordered_set<std::string> held;
    const auto look = [&](std::string_view line) {
        const std::string key{LineKey(line)};
        if (keys.count(key))
            held.insert(key);
    };
    ForEachLineOf(FSpoolFile, look);
    return held;
}

PushSpool::Appended PushSpool::Append(const std::vector<PushRecord>& records)
{
    std::lock_guard lock(FMutex);
    ThrowIfBroken();

    std::vector<std::string> keys;
    keys.reserve(records.size());
    std::unordered_set<std::string> suspects;
    for (const PushRecord& r : records) {
        keys.push_back(DedupeKey(r));
        if (FIndex.count(KeyHash(keys.back())))
            suspects.insert(keys.back());
    }
    const std::unordered_set<std::string> held = suspects.empty() ? suspects : HeldAmong(suspects);

    Appended result;
    std::string out;
    std::unordered_set<std::string_view> batch;
    std::vector<uint64_t> newHashes;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (held.count(keys[i]) || !batch.insert(keys[i]).second) {
            ++result.Duplicates;
            continue;
        }
        AppendSpoolLine(out, records[i]);
        newHashes.push_back(KeyHash(keys[i]));
        ++result.Stored;
    }

    const FileLock fileLock(FFd, LOCK_EX);
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pwrite(FFd, out.data() + done, out.size() - done, static_cast<off_t>(FWritten + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            // Nothing of a failed call may stay: a later record would follow a torn line.
            if (::ftruncate(FFd, static_cast<off_t>(FWritten)) != 0)
                FBroken = true;
            errno = error;
            ThrowFileError("cannot write", FSpoolFile);
        }
        done += static_cast<std::size_t>(n);
    }
    FWritten += out.size();
    FIndex.insert(newHashes.begin(), newHashes.end());
    FCount += result.Stored;
    result.Ticket = FWritten;
    return result;
}

void PushSpool::MakeDurable(uint64_t ticket)
{
    std::unique_lock lock(FMutex);
    while (FDurable < ticket) {
        ThrowIfBroken();
        if (FFlushing) {
            FFlushed.wait(lock);
            continue;
        }
        // This caller flushes for everyone: whatever is written by now is covered.
        FFlushing = true;
        const uint64_t target = FWritten;
        lock.unlock();
        const int rc = ::fdatasync(FFd);
        const int error = errno;
        lock.lock();
        FFlushing = false;
        if (rc != 0)
            FBroken = true; // after a failed flush the kernel may have dropped the pages
        else
            FDurable = std::max(FDurable, target);
        FFlushed.notify_all();
        if (rc != 0) {
            errno = error;
            ThrowFileError("cannot flush", FSpoolFile);
        }
    }
}

} // namespace tarvik::push
