#include "push/PushSpool.h"

#include "push/DurableFile.h"
#include "push/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tarvik::push {

namespace {

uint64_t KeyHash(std::string_view key)
{
    return std::hash<std::string_view>{}(key);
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
    const std::lock_guard lock(FMutex);
    Open();
}

PushSpool::~PushSpool() = default;

void PushSpool::Open()
{
    for (;;) {
        const bool existed = std::filesystem::exists(FSpoolFile);
        auto file = std::make_shared<Fd>(::open(FSpoolFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (file->Get() < 0)
            ThrowFileError("cannot open", FSpoolFile);
        if (!existed)
            SyncFolder(FSpoolFile.parent_path());
        const FileLock lock(file->Get(), LOCK_EX);
        if (Replaced(file->Get()))
            continue; // replaced while this waited for the lock
        const off_t size = ::lseek(file->Get(), 0, SEEK_END);
        if (size < 0)
            ThrowFileError("cannot read", FSpoolFile);
        HashSet index;
        std::size_t count = 0;
        uint64_t complete = 0;
        ForEachLineOf(FSpoolFile, [&](std::string_view line) {
            complete += line.size() + 1;
            index.Insert(KeyHash(SpoolLineKey(line)));
            ++count;
        });
        if (complete != static_cast<uint64_t>(size)) {
            if (::ftruncate(file->Get(), static_cast<off_t>(complete)) != 0 || ::fdatasync(file->Get()) != 0)
                ThrowFileError("cannot cut the torn last line of", FSpoolFile);
        }
        FFile = std::move(file);
        FIndex = std::move(index);
        FCount = count;
        FWritten = complete;
        // An import that compacted the spool flushed the whole new file, records appended here included.
        FDurable = FAppended;
        return;
    }
}

bool PushSpool::Replaced(int fd) const
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        ThrowFileError("cannot read", FSpoolFile);
    return info.st_nlink == 0;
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
        const std::string key = SpoolLineKey(line);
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
    std::optional<FileLock> fileLock(std::in_place, FFile->Get(), LOCK_EX);
    while (Replaced(FFile->Get())) {
        // An import compacted the spool into a new file, which holds every record written here.
        fileLock.reset();
        Open();
        fileLock.emplace(FFile->Get(), LOCK_EX);
    }

    std::vector<std::string> keys;
    keys.reserve(records.size());
    std::unordered_set<std::string> suspects;
    for (const PushRecord& r : records) {
        keys.push_back(DedupeKey(r));
        if (FIndex.Contains(KeyHash(keys.back())))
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

    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n =
            ::pwrite(FFile->Get(), out.data() + done, out.size() - done, static_cast<off_t>(FWritten + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            // Nothing of a failed call may stay: a later record would follow a torn line.
            if (::ftruncate(FFile->Get(), static_cast<off_t>(FWritten)) != 0)
                FBroken = true;
            errno = error;
            ThrowFileError("cannot write", FSpoolFile);
        }
        done += static_cast<std::size_t>(n);
    }
    FWritten += out.size();
    FAppended += out.size();
    for (const uint64_t hash : newHashes)
        FIndex.Insert(hash);
    FCount += result.Stored;
    result.Ticket = FAppended;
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
        const uint64_t target = FAppended;
        const std::shared_ptr<Fd> file = FFile; // kept open even if Append moves to a new file meanwhile
        lock.unlock();
        const int rc = ::fdatasync(file->Get());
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
