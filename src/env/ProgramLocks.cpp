#include "env/ProgramLocks.h"

#include "env/ProgramFolder.h"
#include "sys/SystemError.h"

namespace tarvik {

// The folder is not made here, nor its failure reported: a lock is taken from any thread, and
// without the folder there is nothing to guard.
std::filesystem::path GetRunLockPath()
{
    return InProgramFolder({kRunLockFileName});
}

std::filesystem::path GetMainWindowLockPath()
{
    return InProgramFolder({kMainWindowLockFileName});
}

TWindowHold HoldFolderForWindow()
{
    // The service takes the lock for a moment to see whether a window holds it: only a holder
    // that keeps it longer than that is another window program.
    constexpr std::chrono::milliseconds kServiceCheckWait{1000};
    TWindowHold hold;
    try {
        hold.lock = sys::FileLock::TakeWithin(GetMainWindowLockPath(), sys::FileLock::Kind::Exclusive, kServiceCheckWait);
        hold.otherWindowOpen = !hold.lock.has_value();
    } catch (const sys::ESystemError&) {
    }
    return hold;
}

bool IsLockHeld(const std::filesystem::path& path)
{
    try {
        return !sys::FileLock::TryTake(path, sys::FileLock::Kind::Exclusive).has_value();
    } catch (const sys::ESystemError&) {
        return false;
    }
}

} // namespace tarvik
