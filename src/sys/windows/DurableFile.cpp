#include "sys/SystemCalls.h"

#include <windows.h>

#include <cerrno>

#include "sys/FileEventsInternal.h"
#include "sys/windows/ErrorNumbers.h"

namespace tarvik::sys::os {

namespace {

using windows::LastErrorNumber;

// Renames as one step that is on the disk when it returns (MOVEFILE_WRITE_THROUGH).
int Move(const std::filesystem::path& from, const std::filesystem::path& to, DWORD flags)
{
    return Observed(
        [&] {
            return FileEvent{FileEvent::Kind::Rename, from, &to};
        },
        [&] { return ::MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) ? 0 : LastErrorNumber(); });
}

} // namespace

int FlushFolder(const std::filesystem::path& folder)
{
    return Observed(
        [&] {
            return FileEvent{FileEvent::Kind::FlushFolder, folder};
        },
        [&] {
            // A folder opens only as a folder (FILE_FLAG_BACKUP_SEMANTICS), and flushes only when
            // opened for writing.
            const HANDLE handle = ::CreateFileW(folder.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (handle == INVALID_HANDLE_VALUE)
                return LastErrorNumber();
            // A file system that cannot flush folders says ERROR_INVALID_FUNCTION: EINVAL.
            const int flushed = ::FlushFileBuffers(handle) ? 0 : LastErrorNumber();
            ::CloseHandle(handle);
            return flushed;
        });
}

int Rename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return Move(from, to, MOVEFILE_REPLACE_EXISTING);
}

int RenameIfNew(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return Move(from, to, 0);
}

int Remove(const std::filesystem::path& path)
{
    return Observed(
        [&] {
            return FileEvent{FileEvent::Kind::Remove, path};
        },
        [&] { return ::DeleteFileW(path.c_str()) ? 0 : LastErrorNumber(); });
}

} // namespace tarvik::sys::os
