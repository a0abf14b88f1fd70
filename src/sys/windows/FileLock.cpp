#include "sys/SystemCalls.h"

#include <windows.h>

#include <cerrno>

#include "sys/windows/ErrorNumbers.h"

namespace tarvik::sys::os {

namespace {

// Windows locks byte ranges, and a locked range cannot be read or written through other handles:
// the lock takes one byte far past any file's end, so that it keeps out other lockers only.
OVERLAPPED LockedByte()
{
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFE;
    at.OffsetHigh = 0x7FFFFFFF;
    return at;
}

HANDLE Native(const File& file)
{
    return reinterpret_cast<HANDLE>(file.Handle());
}

} // namespace

int Lock(const File& file, FileLock::Kind kind, bool wait)
{
    OVERLAPPED at = LockedByte();
    const DWORD flags =
        (kind == FileLock::Kind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (::LockFileEx(Native(file), flags, 0, 1, 0, &at))
        return 0;
    const DWORD code = ::GetLastError();
    return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING ? EWOULDBLOCK : windows::ErrorNumberOf(code);
}

void Unlock(const File& file)
{
    OVERLAPPED at = LockedByte();
    ::UnlockFileEx(Native(file), 0, 1, 0, &at);
}

} // namespace tarvik::sys::os
