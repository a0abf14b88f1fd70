#include "env/ProgramLocks.h"

#include "env/ProgramFolder.h"
#include "sys/SystemError.h"

namespace tarvik {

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

std::optional<sys::FileLock> HoldDevicesListForWindow()
{
    try {
        // Another holder can only be another window, or a service checking for a moment.
        return sys::FileLock::Take(GetMainWindowLockPath(), sys::FileLock::Kind::Shared);
    } catch (const sys::ESystemError&) {
        return std::nullopt;
    }
}

bool IsLockHeld(const std::string& path)
{
    try {
        return !sys::FileLock::TryTake(path, sys::FileLock::Kind::Exclusive).has_value();
    } catch (const sys::ESystemError&) {
        return false;
    }
}

} // namespace tarvik
