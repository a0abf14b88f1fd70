#include "sys/SystemCalls.h"

#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "sys/FileEventsInternal.h"
#include "sys/windows/ErrorNumbers.h"

namespace tarvik::sys::os {

namespace {

using windows::LastErrorNumber;

// FileDispositionInfoEx (Windows 10 1709 and later), which mingw-w64's headers hide behind a
// _WIN32_WINNT value that no Windows has.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

// FileRenameInfoEx and its flags (Windows 10 1809 and later), hidden likewise; its information is
// FILE_RENAME_INFO with flags in place of ReplaceIfExists.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Renames as one step that is on the disk when it returns (MOVEFILE_WRITE_THROUGH).
int Move(const std::filesystem::path& from, const std::filesystem::path& to, DWORD flags)
{
    return ::MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) ? 0 : LastErrorNumber();
}

// Replaces `to` as POSIX systems do: a reader that holds `to` open keeps reading the old file,
// which goes with its last handle. Only NTFS on Windows 10 1809 and later can.
int ReplacePosixWay(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const std::wstring name = std::filesystem::absolute(to).wstring();
    const std::size_t nameBytes = name.size() * sizeof(wchar_t);
    std::vector<std::byte> room(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(room.data());
    const DWORD flags = kRenameReplaceIfExists | kRenamePosixSemantics;
    std::memcpy(info, &flags, sizeof flags); // the union's Flags
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(info->FileName, name.c_str(), nameBytes + sizeof(wchar_t));

    const HANDLE file = ::CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastErrorNumber();
    const int error = ::SetFileInformationByHandle(file, kFileRenameInfoEx, info, static_cast<DWORD>(room.size()))
                          ? 0
                          : LastErrorNumber();
    ::CloseHandle(file);
    return error;
}

// Replaces `to` where the system refuses while a reader holds it open (older Windows, file systems
// other than NTFS, Wine): readers in this system hold files briefly, so a refusal is tried again
// for a short while before it is final.
int ReplaceWhenFree(const std::filesystem::path& from, const std::filesystem::path& to)
{
    constexpr int kAttempts = 20;
    constexpr DWORD kPauseMs = 25;
    int error = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0)
            ::Sleep(kPauseMs);
        error = Move(from, to, MOVEFILE_REPLACE_EXISTING);
        if (error != EACCES) // ERROR_SHARING_VIOLATION or ERROR_ACCESS_DENIED: held open
            return error;
    }
    return error;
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
    return Observed(
        [&] {
            return FileEvent{FileEvent::Kind::Rename, from, &to};
        },
        [&] {
            const int error = ReplacePosixWay(from, to);
            return error == 0 || error == ENOENT ? error : ReplaceWhenFree(from, to);
        });
}

int RenameIfNew(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return Observed(
        [&] {
            return FileEvent{FileEvent::Kind::Rename, from, &to};
        },
        [&] { return Move(from, to, 0); });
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
