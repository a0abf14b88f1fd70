/*
 * Takes and lets go of advisory locks through os::Lock and os::Unlock. Every public form goes
 * through Lock. The path forms open the lock file themselves and hand it over to be owned. The
 * File forms lock the caller's file and keep only a pointer to it. Release is called by both the
 * destructor and the move assignment, and it unlocks before an owned lock file closes.
 */
#include "sys/FileLock.h"

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "sys/SystemCalls.h"
#include "sys/SystemError.h"

// File locks, on the calls of SystemCalls.h.
namespace tarvik::sys {

std::optional<FileLock> FileLock::Lock(File owned, const File* file, Kind kind,
                                       std::optional<std::chrono::milliseconds> wait)
{
    // The caller's file when one is given, else the lock file just opened; each caller passes
    // exactly one of them.
    const File& target = file ? *file : owned;
    int error = 0;
    // No wait means the system's blocking lock, which waits as long as needed; a wait of zero or
    // less means a single try.
    if (!wait || wait->count() <= 0) {
        error = os::Lock(target, kind, !wait.has_value());
    } else {
        // The system cannot wait for a lock with a deadline: ask again, at growing intervals.
        const auto deadline = std::chrono::steady_clock::now() + *wait;
        auto pause = std::chrono::milliseconds(1);
        // Example with a 10 ms wait: try, then sleep 1, 2 and 4 ms, then min(8, time left + 1) ms,
        // which runs past the deadline, then one last try. Pauses are capped at 50 ms.
        while ((error = os::Lock(target, kind, false)) == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::min(pause, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                            deadline - std::chrono::steady_clock::now()) +
                                                            std::chrono::milliseconds(1)));
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }
    // The lock is still held by another after every try: this gives none, not an error.
    if (error == EWOULDBLOCK)
        return std::nullopt;
    if (error != 0)
        throw ESystemError(error, "Cannot lock file", target.Path());
    // owned is empty when the lock is on the caller's file, so the lock closes only a lock file it
    // opened itself.
    return FileLock(std::move(owned), file);
}

void FileLock::Release()
{
    // Let go before the lock file this lock opened closes: some systems let go of a closed file's
    // locks only some time after.
    if (FLocked)
        os::Unlock(*FLocked);
    else if (FOwned.IsOpen())
        os::Unlock(FOwned);
    // Clearing both leaves nothing to unlock when Release runs again, as the destructor does.
    FLocked = nullptr;
    FOwned = File();
}

std::optional<FileLock> FileLock::TryTake(const std::filesystem::path& path, Kind kind)
{
    // A single try; when it fails, the lock file opened here closes as Lock returns.
    return Lock(File::Open(path, OpenMode::ReadCreate, kSharedFile), nullptr, kind, std::chrono::milliseconds(0));
}

FileLock FileLock::Take(const std::filesystem::path& path, Kind kind)
{
    // The waiting lock gives EWOULDBLOCK only when it does not wait, so a value is always there
    // unless Lock throws.
    return std::move(*Lock(File::Open(path, OpenMode::ReadCreate, kSharedFile), nullptr, kind, std::nullopt));
}

std::optional<FileLock> FileLock::TakeWithin(const std::filesystem::path& path, Kind kind,
                                             std::chrono::milliseconds wait)
{
    return Lock(File::Open(path, OpenMode::ReadCreate, kSharedFile), nullptr, kind, wait);
}

FileLock FileLock::Take(const File& file, Kind kind)
{
    return std::move(*Lock(File(), &file, kind, std::nullopt));
}

std::optional<FileLock> FileLock::TryTake(const File& file, Kind kind)
{
    return Lock(File(), &file, kind, std::chrono::milliseconds(0));
}

FileLock::~FileLock()
{
    Release();
}

// The moved-from lock keeps no pointer, so its destructor cannot unlock the caller's file.
FileLock::FileLock(FileLock&& other) noexcept
    : FOwned(std::move(other.FOwned)), FLocked(std::exchange(other.FLocked, nullptr))
{
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    // Without this check, self-assignment would release the very lock being kept.
    if (this != &other) {
        Release();
        FOwned = std::move(other.FOwned);
        FLocked = std::exchange(other.FLocked, nullptr);
    }
    return *this;
}

} // namespace tarvik::sys
