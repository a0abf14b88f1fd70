#include "sys/FileLock.h"

#include <sys/file.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "sys/SystemError.h"

namespace tarvik::sys {

namespace {

// 0 once locked; EWOULDBLOCK while another holder keeps it; another error number when it fails.
int TryLock(const File& file, FileLock::Kind kind, bool wait)
{
    const int operation = (kind == FileLock::Kind::Exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    int result = 0;
    do {
        result = ::flock(static_cast<int>(file.Handle()), operation);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

} // namespace

std::optional<FileLock> FileLock::Lock(File owned, const File* file, Kind kind,
                                       std::optional<std::chrono::milliseconds> wait)
{
    const File& target = file ? *file : owned;
    int error = 0;
    if (!wait || wait->count() <= 0) {
        error = TryLock(target, kind, !wait.has_value());
    } else {
        // The system cannot wait for a lock with a deadline: ask again, at growing intervals.
        const auto deadline = std::chrono::steady_clock::now() + *wait;
        auto pause = std::chrono::milliseconds(1);
        while ((error = TryLock(target, kind, false)) == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::min(pause, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                            deadline - std::chrono::steady_clock::now()) +
                                                            std::chrono::milliseconds(1)));
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }
    if (error == EWOULDBLOCK)
        return std::nullopt;
    if (error != 0)
        throw ESystemError(error, "Cannot lock file", target.Path());
    return FileLock(std::move(owned), file);
}

void FileLock::Release()
{
    // A lock file this lock opened lets go with its closing.
    if (FLocked)
        ::flock(static_cast<int>(FLocked->Handle()), LOCK_UN);
    FLocked = nullptr;
    FOwned = File();
}

} // namespace tarvik::sys
