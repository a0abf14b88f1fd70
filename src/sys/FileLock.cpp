#include "sys/FileLock.h"

#include <utility>

// The parts of FileLock that every system shares.
namespace tarvik::sys {

std::optional<FileLock> FileLock::TryTake(const std::filesystem::path& path, Kind kind)
{
    return Lock(File::Open(path, OpenMode::ReadCreate, kSharedFile), nullptr, kind, std::chrono::milliseconds(0));
}

FileLock FileLock::Take(const std::filesystem::path& path, Kind kind)
{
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

FileLock::FileLock(FileLock&& other) noexcept
    : FOwned(std::move(other.FOwned)), FLocked(std::exchange(other.FLocked, nullptr))
{
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        Release();
        FOwned = std::move(other.FOwned);
        FLocked = std::exchange(other.FLocked, nullptr);
    }
    return *this;
}

} // namespace tarvik::sys
