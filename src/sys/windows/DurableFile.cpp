#include "sys/SystemCalls.h"

#include <windows.h>

#include <cerrno>

#include "sys/FileEventsInternal.h"
#include "sys/windows/ErrorNumbers.h"

namespace tarvik::sys::os {

namespace {

using windows::LastErrorNumber;

// FileDispositionInfoEx (Windows 10 1709 and later), which mingw-w64's headers hide behind a
// _WIN32_WINNT value that no Windows has.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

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
        [&] {
            const HANDLE handle = ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE)
                return LastErrorNumber();
            // The name goes at once, as on POSIX systems, though the file is open elsewhere.
            FILE_DISPOSITION_INFO_EX now{FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
            int error =
                ::SetFileInformationByHandle(handle, kFileDispositionInfoEx, &now, sizeof now) ? 0 : LastErrorNumber();
            if (error == EINVAL) {
                // A file system without that (FAT): the name goes when the last handle closes.
                FILE_DISPOSITION_INFO onClose{TRUE};
                error = ::SetFileInformationByHandle(handle, FileDispositionInfo, &onClose, sizeof onClose)
                            ? 0
                            : LastErrorNumber();
            }
            ::CloseHandle(handle);
            return error;
        });
}

} // namespace tarvik::sys::os
