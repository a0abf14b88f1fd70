#include "env/ProgramLocks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "env/FileError.h"
#include "env/ProgramFolder.h"

namespace tarvik {

namespace {

// Readable by everyone, so that a user without write rights on the folder can still take a lock
// on a lock file that the service made.
constexpr mode_t kLockFileMode = 0644;

} // namespace

// The folder is not made here, nor its failure reported: a lock is taken from any thread, and
// without the folder there is nothing to guard.
std::string GetRunLockPath()
{
    return ProgramFolderPath() + kRunLockFileName;
}

std::string GetMainWindowLockPath()
{
    return ProgramFolderPath() + kMainWindowLockFileName;
}

std::unique_ptr<TFileLock> TFileLock::Lock(const std::string& path, Kind kind, bool wait)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, kLockFileMode);
    if (fd < 0)
        throw EFileError(path, std::strerror(errno));
    const int operation = (kind == Kind::Exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    int result = 0;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return nullptr;
        throw EFileError(path, std::strerror(error));
    }
    return std::unique_ptr<TFileLock>(new TFileLock(fd));
}

std::unique_ptr<TFileLock> TFileLock::TryTake(const std::string& path, Kind kind)
{
    return Lock(path, kind, false);
}

std::unique_ptr<TFileLock> TFileLock::Take(const std::string& path, Kind kind)
{
    return Lock(path, kind, true);
}

TFileLock::~TFileLock()
{
    ::close(FFd);
}

std::unique_ptr<TFileLock> HoldDevicesListForWindow()
{
    try {
        // Another holder can only be another window, or a service checking for a moment.
        return TFileLock::Take(GetMainWindowLockPath(), TFileLock::Kind::Shared);
    } catch (const EFileError&) {
        return nullptr;
    }
}

bool IsLockHeld(const std::string& path)
{
    try {
        return TFileLock::TryTake(path, TFileLock::Kind::Exclusive) == nullptr;
    } catch (const EFileError&) {
        return false;
    }
}

} // namespace tarvik
