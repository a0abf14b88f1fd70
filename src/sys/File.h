#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace tarvik::sys {

// How a file is opened. Files are never inherited by programs this one starts.
enum class OpenMode {
    Read,
    ReadCreate, // made when missing; reading is enough to lock it (FileLock.h)
    ReadWrite,
    ReadWriteCreate, // made when missing
};

// Who may read and write a file the program makes: the Unix permission bits, and kHoldsSecrets for
// a file that others must not read. Windows has no permission bits: a file takes its folder's
// rights there, except one that holds secrets, which only the Administrators and SYSTEM may open
// (a protected access list, set as the file is made, so a durable write's new file has it as it
// takes its name). Both the window program (run by an administrator) and the service (SYSTEM)
// still read it; files that others read (operation files for the payroll program) must not hold
// secrets.
using Permissions = unsigned;
inline constexpr Permissions kHoldsSecrets = 1u << 24; // beyond every Unix permission bit
inline constexpr Permissions kUnixBits = 07777;
inline constexpr Permissions kPrivateFile = 0600;
inline constexpr Permissions kSharedFile = 0644;                     // readable by every user
inline constexpr Permissions kSecretFile = 0600 | kHoldsSecrets; // the terminals' passwords

// An open file, closed with the object. Every failure throws ESystemError naming the file.
// Writes, truncations and flushes are told to the test observer (FileEvents.h).
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    static File Open(const std::filesystem::path& path, OpenMode mode, Permissions permissions = kPrivateFile);
    // As Open, but none when the file (or its folder) is missing.
    static std::optional<File> OpenIfPresent(const std::filesystem::path& path, OpenMode mode,
                                             Permissions permissions = kPrivateFile);
    // A new file, open for reading and writing, with a hidden name of its own in the folder of
    // `beside`: ".<name>.<six characters>".
    static File CreateBeside(const std::filesystem::path& beside, Permissions permissions);

    bool IsOpen() const { return FHandle != kNone; }
    const std::filesystem::path& Path() const { return FPath; }

    // Up to `into.size()` bytes from `offset`; fewer only at the file's end.
    std::size_t ReadAt(uint64_t offset, std::span<char> into) const;
    // The bytes from `offset` to the file's end.
    std::string ReadFrom(uint64_t offset) const;
    // Writes all of `bytes` at `offset`.
    void WriteAt(uint64_t offset, std::string_view bytes);
    // Writes all of `bytes` at the file's end (under a FileLock when others may write too).
    void Append(std::string_view bytes);
    void Truncate(uint64_t size);
    uint64_t Size() const;
    // Sends the file's bytes to the disk and waits until they are there (not its name: see
    // FlushFolder in DurableFile.h).
    void Flush();
    // Starts sending bytes [offset, offset + size) to the disk without waiting: a large file's
    // final Flush then waits for its last part only. Failures show in Flush.
    void StartFlush(uint64_t offset, uint64_t size);
    // Whether the file no longer has a name: another program replaced or removed it.
    bool IsRemoved() const;
    // A number that tells this file apart from every other file on its disk while it exists.
    uint64_t Identity() const;
    // The system's handle (a file descriptor here), for the system-specific parts of this library.
    intptr_t Handle() const { return FHandle; }

private:
    static constexpr intptr_t kNone = -1;
    File(intptr_t handle, std::filesystem::path path) : FHandle(handle), FPath(std::move(path)) {}

    intptr_t FHandle = kNone;
    std::filesystem::path FPath;
};

// The whole file; empty when it is missing.
std::string ReadWholeFile(const std::filesystem::path& path);

// Sets the file's change time to now, making it empty when missing: a mark whose time, not its
// bytes, is what it records. False when it can be neither made nor changed.
bool TouchFile(const std::filesystem::path& path, Permissions permissions = kSharedFile);

// When the file's bytes last changed, to the finest step its file system keeps: the C++ library
// keeps whole seconds on Windows, too coarse to tell which of two files came first. Sets `error`
// (and gives the least time) when it cannot be read.
std::filesystem::file_time_type LastWriteTime(const std::filesystem::path& path, std::error_code& error);

// Gives the file at `path` the owner and group of `model` (a file or folder) where they differ: a
// file that root makes for another user's program to go on using (the receiver of pushed records
// runs as a user of its own). Only root gives files away; for others this does nothing. Throws
// ESystemError when the owner cannot be read or changed.
void GiveOwnerOf(const std::filesystem::path& model, const std::filesystem::path& path);

} // namespace tarvik::sys
