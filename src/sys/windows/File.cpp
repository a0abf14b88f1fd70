/*
 * Implements File on Windows over a HANDLE kept as an intptr_t: opening with full sharing, making
 * a uniquely named file beside another, reads and writes at an offset split into at most 1 GiB per
 * call, resizing, flushing, and queries for size, removal, identity and write time. Changing
 * operations go through Observed with a FileEvent that describes them. Failures become errno
 * values from LastErrorNumber; member functions throw them as ESystemError, while os::Open returns
 * them.
 */
#include "sys/File.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <utility>

#include "sys/FileEventsInternal.h"
#include "sys/SystemCalls.h"
#include "sys/Random.h"
#include "sys/SystemError.h"
#include "sys/windows/ErrorNumbers.h"
#include "sys/windows/SecretRights.h"

namespace tarvik::sys {

namespace {

using windows::LastErrorNumber;

// The stored intptr_t is the HANDLE itself; Open and CreateBeside cast it the other way.
HANDLE Native(intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// Files are opened with every sharing right, so that, as on POSIX systems, a file open here can
// still be read, written, renamed, replaced and removed by others.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Only Read and ReadCreate open read-only; every other mode also asks for writing.
DWORD Access(OpenMode mode)
{
    return mode == OpenMode::Read || mode == OpenMode::ReadCreate ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
}

// The Create modes open the file or make it when absent (OPEN_ALWAYS); the others fail with ENOENT
// when it is absent.
DWORD Disposition(OpenMode mode)
{
    return mode == OpenMode::ReadCreate || mode == OpenMode::ReadWriteCreate ? OPEN_ALWAYS : OPEN_EXISTING;
}

// Splits a 64-bit offset into the two 32-bit halves that ReadFile and WriteFile take: 0x100000010
// gives Offset 0x10 and OffsetHigh 1.
OVERLAPPED At(uint64_t offset)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// One call moves at most this much, as ReadFile and WriteFile count in 32 bits.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;

} // namespace

namespace os {

void Close(intptr_t handle)
{
    ::CloseHandle(Native(handle));
}

} // namespace os

namespace os {

// A file made here gets the rights of `permissions` (SecretRights.h); one that exists keeps its own.
int Open(const std::filesystem::path& path, OpenMode mode, Permissions permissions, intptr_t& handle)
{
    // Built before CreateFileW so that its security attributes stay alive for the call; a failure
    // building them is returned before any file is touched.
    windows::CreationRights rights(permissions);
    if (rights.Error() != 0)
        return rights.Error();
    const HANDLE file = ::CreateFileW(path.c_str(), Access(mode), kShareAll, rights.Attributes(), Disposition(mode),
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastErrorNumber();
    // The handle is written only on success.
    handle = reinterpret_cast<intptr_t>(file);
    return 0;
}

} // namespace os

// Makes a file named ".<name>.<six letters>" in the folder of beside; CREATE_NEW never opens a
// name that already exists. Throws if no name works.
File File::CreateBeside(const std::filesystem::path& beside, Permissions permissions)
{
    static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The sizeof counts the closing L'\0', so one is taken off, leaving 62 letters.
    constexpr std::size_t kLetterCount = sizeof kLetters / sizeof kLetters[0] - 1;
    File file;
    std::filesystem::path name;
    const int error = Observed(
        [&] {
            // The event names the last name tried and carries the identity only when a file was
            // made, otherwise 0.
            return FileEvent{FileEvent::Kind::Open, name, nullptr, file.IsOpen() ? file.Identity() : 0};
        },
        [&] {
            windows::CreationRights rights(permissions);
            if (rights.Error() != 0)
                return rights.Error();
            int failure = EEXIST;
            // Up to 100 names are tried; only a clash (EEXIST) leads to another try, and any other
            // failure ends the loop with its error.
            for (int attempt = 0; attempt < 100 && failure == EEXIST; ++attempt) {
                std::array<uint8_t, 6> random{};
                if (!FillRandom(random))
                    return EIO;
                std::wstring suffix;
                // Each random byte picks a letter by remainder: 200 % 62 = 14, which is 'O'.
                for (const uint8_t r : random)
                    suffix += kLetters[r % kLetterCount];
                // Wide throughout: a narrow name would pass through the ANSI code page.
                name = beside.parent_path() / (L"." + beside.filename().wstring() + L"." + suffix);
                const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                                    rights.Attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
                if (handle != INVALID_HANDLE_VALUE) {
                    // The File takes over the handle and the name it was made under.
                    file = File(reinterpret_cast<intptr_t>(handle), name);
                    return 0;
                }
                failure = LastErrorNumber();
            }
            return failure;
        });
    if (error != 0)
        throw ESystemError(error, "Cannot create file", beside);
    return file;
}

std::size_t File::ReadAt(uint64_t offset, std::span<char> into) const
{
    std::size_t done = 0;
    while (done < into.size()) {
        OVERLAPPED at = At(offset + done);
        DWORD n = 0;
        // At most kMostPerCall per call: for 3 GiB asked, three reads of 1 GiB, each at its own
        // offset.
        const DWORD asked = static_cast<DWORD>(std::min(into.size() - done, kMostPerCall));
        if (!::ReadFile(Native(FHandle), into.data() + done, asked, &n, &at)) {
            // Reading at or past the end gives ERROR_HANDLE_EOF or zero bytes; both end the loop,
            // so a result shorter than asked means the file ended.
            if (::GetLastError() == ERROR_HANDLE_EOF)
                break;
            throw ESystemError(LastErrorNumber(), "Cannot read file", FPath);
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void File::WriteAt(uint64_t offset, std::string_view bytes)
{
    const int error =
        Observed([&] { return FileEvent{FileEvent::Kind::Write, FPath, nullptr, Identity(), offset, 0, bytes}; },
                 [&] {
                     // Loops because WriteFile may write fewer bytes than asked.
                     for (std::size_t done = 0; done < bytes.size();) {
                         OVERLAPPED at = At(offset + done);
                         DWORD n = 0;
                         const DWORD asked = static_cast<DWORD>(std::min(bytes.size() - done, kMostPerCall));
                         if (!::WriteFile(Native(FHandle), bytes.data() + done, asked, &n, &at))
                             return LastErrorNumber();
                         // A write that moves nothing would loop forever, so it counts as a full
                         // disk.
                         if (n == 0)
                             return ENOSPC;
                         done += n;
                     }
                     return 0;
                 });
    if (error != 0)
        throw ESystemError(error, "Cannot write file", FPath);
}

void File::Truncate(uint64_t size)
{
    const int error =
        Observed([&] { return FileEvent{FileEvent::Kind::Truncate, FPath, nullptr, Identity(), 0, size}; },
                 [&] {
                     FILE_END_OF_FILE_INFO end{};
                     // The end of file is set to size, which shortens or lengthens the file.
                     end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
                     return ::SetFileInformationByHandle(Native(FHandle), FileEndOfFileInfo, &end, sizeof end)
                                ? 0
                                : LastErrorNumber();
                 });
    if (error != 0)
        throw ESystemError(error, "Cannot cut file", FPath);
}

uint64_t File::Size() const
{
    // Asked through the handle, so the size is that of the open file even after its name has gone.
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(Native(FHandle), &size))
        throw ESystemError(LastErrorNumber(), "Cannot read file", FPath);
    return static_cast<uint64_t>(size.QuadPart);
}

void File::Flush()
{
    const int error = Observed(
        [&] {
            return FileEvent{FileEvent::Kind::Flush, FPath, nullptr, Identity()};
        },
        [&] { return ::FlushFileBuffers(Native(FHandle)) ? 0 : LastErrorNumber(); });
    if (error != 0)
        throw ESystemError(error, "Cannot flush file", FPath);
}

// Windows has no call that starts writing a part of a file without waiting for it: the final
// Flush writes everything.
void File::StartFlush(uint64_t, uint64_t) {}

bool File::IsRemoved() const
{
    FILE_STANDARD_INFO info{};
    if (!::GetFileInformationByHandleEx(Native(FHandle), FileStandardInfo, &info, sizeof info))
        throw ESystemError(LastErrorNumber(), "Cannot read file", FPath);
    // A pending deletion and a count of zero links both count as removed.
    return info.DeletePending || info.NumberOfLinks == 0;
}

uint64_t File::Identity() const
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(Native(FHandle), &info))
        throw ESystemError(LastErrorNumber(), "Cannot read file", FPath);
    // The file index from its two 32-bit halves; handles on one file give one value however they
    // were opened.
    return (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
}

// Files here have no Unix owner to give: a file takes its folder's rights.
void GiveOwnerOf(const std::filesystem::path&, const std::filesystem::path&)
{
}

std::filesystem::file_time_type LastWriteTime(const std::filesystem::path& path, std::error_code& error)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        // On failure the error is set and the earliest time is returned, so callers check the
        // error first.
        error.assign(LastErrorNumber(), std::generic_category());
        return std::filesystem::file_time_type::min();
    }
    error.clear();
    // Steps of 100 ns since 1601-01-01, which lies 11,644,473,600 seconds before 1970-01-01.
    const int64_t steps = (int64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
    // 11,644,473,600 s × 10,000,000 steps/s = 116,444,736,000,000,000 steps; a write time of
    // exactly that many steps gives zero, which is 1970-01-01.
    const std::chrono::duration<int64_t, std::ratio<1, 10000000>> sinceUnixEpoch{steps - 116444736000000000};
    // Cast to system_clock's tick first, then carried over to file_clock by from_sys.
    return std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceUnixEpoch)));
}

} // namespace tarvik::sys
