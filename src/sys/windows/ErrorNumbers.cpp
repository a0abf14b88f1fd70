/*
 * Maps Windows error codes to the C library's errno values, so that every caller compares against
 * one set (EACCES, ENOENT, EINVAL and the rest); LastErrorNumber applies the map to the calling
 * thread's last error.
 */
#include "sys/windows/ErrorNumbers.h"

#include <windows.h>

#include <cerrno>

namespace tarvik::sys::windows {

// Several Windows codes share one errno: a missing file, folder, drive or network name all give
// ENOENT.
int ErrorNumberOf(unsigned long code)
{
    switch (code) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: // open elsewhere without sharing: refused like a missing right
    case ERROR_NETWORK_ACCESS_DENIED:
        return EACCES;
    case ERROR_LOCK_VIOLATION:
        return EWOULDBLOCK;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    // A file system that lacks a request answers ERROR_INVALID_FUNCTION or ERROR_NOT_SUPPORTED;
    // both give EINVAL, which FlushFolder and Remove test for.
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NOT_SUPPORTED:
        return EINVAL;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    // Any code not listed gives EIO.
    default:
        return EIO;
    }
}

int LastErrorNumber()
{
    // Must be called straight after the failing call, before another call can change the last
    // error.
    return ErrorNumberOf(::GetLastError());
}

} // namespace tarvik::sys::windows
