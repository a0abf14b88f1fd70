#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "sys/File.h"

namespace tarvik::sys {

// An advisory lock on a file, by which programs sharing files keep out of each other's way: one
// exclusive holder, or any number of shared ones. The system lets go of it when its process ends,
// however it ends, so a lock never outlives a crash. Failures throw ESystemError.
class FileLock {
public:
    enum class Kind { Exclusive, Shared };

    // Locks the lock file at `path`, made (readable by every user, so that another user's
    // program can lock it too) when missing, and keeps it open while the lock is held.
    // The lock, or none when another holder keeps it.
    static std::optional<FileLock> TryTake(const std::filesystem::path& path, Kind kind);
    // Waits as long as another holder keeps it.
    static FileLock Take(const std::filesystem::path& path, Kind kind);
    // Waits at most `wait`; none when another holder kept it all along.
    static std::optional<FileLock> TakeWithin(const std::filesystem::path& path, Kind kind,
                                              std::chrono::milliseconds wait);

    // Locks a file the caller keeps open for longer than the lock.
    static FileLock Take(const File& file, Kind kind);
    static std::optional<FileLock> TryTake(const File& file, Kind kind);

    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    FileLock(File owned, const File* locked) : FOwned(std::move(owned)), FLocked(locked) {}
    static std::optional<FileLock> Lock(File owned, const File* file, Kind kind,
                                        std::optional<std::chrono::milliseconds> wait);
    void Release();

    File FOwned;                   // the lock file this lock opened, if it did
    const File* FLocked = nullptr; // the caller's file, if the lock is on one
};

} // namespace tarvik::sys
