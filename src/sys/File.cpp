/*
 * Implements the system-independent part of File: owning and moving a handle, opening with ENOENT
 * kept apart from other errors, reading to the end in chunks, appending, and the helpers
 * ReadWholeFile and TouchFile. Opens for writing are passed through Observed together with a
 * FileEvent of kind Open. All platform calls go through the os:: layer.
 */
#include "sys/File.h"

#include <cerrno>
#include <utility>

#include "sys/FileEventsInternal.h"
#include "sys/SystemCalls.h"
#include "sys/SystemError.h"

// The parts of File that every system shares.
namespace tarvik::sys {

File::~File()
{
    if (IsOpen())
        os::Close(FHandle);
}

// The source is left holding kNone, so its destructor closes nothing.
File::File(File&& other) noexcept : FHandle(std::exchange(other.FHandle, kNone)), FPath(std::move(other.FPath)) {}

File& File::operator=(File&& other) noexcept
{
    // A self-move must not close the handle it would then keep.
    if (this != &other) {
        if (IsOpen())
            os::Close(FHandle);
        FHandle = std::exchange(other.FHandle, kNone);
        FPath = std::move(other.FPath);
    }
    return *this;
}

std::optional<File> File::OpenIfPresent(const std::filesystem::path& path, OpenMode mode, Permissions permissions)
{
    File file;
    const auto open = [&] {
        // The file is set only when the open succeeds, so the event reports identity 0 after a
        // failed open.
        intptr_t handle = kNone;
        const int error = os::Open(path, mode, permissions, handle);
        if (error == 0)
            file = File(handle, path);
        return error;
    };
    // Only a file opened for writing can change what a crash leaves.
    const int error =
        mode == OpenMode::Read
            ? open()
            : Observed(
                  [&] {
                      return FileEvent{FileEvent::Kind::Open, path, nullptr, file.IsOpen() ? file.Identity() : 0};
                  },
                  open);
    // A missing file is the one error returned as a value; every other error throws.
    if (error == ENOENT)
        return std::nullopt;
    if (error != 0)
        throw ESystemError(error, "Cannot open file", path);
    return file;
}

File File::Open(const std::filesystem::path& path, OpenMode mode, Permissions permissions)
{
    if (auto file = OpenIfPresent(path, mode, permissions))
        return std::move(*file);
    throw ESystemError(ENOENT, "Cannot open file", path);
}

std::string File::ReadFrom(uint64_t offset) const
{
    std::string text;
    char chunk[65536];
    for (;;) {
        // Reading stops at the first short read. A 70000-byte file reads 65536 bytes and then
        // 4464; a file of exactly 65536 bytes needs a second read that returns 0.
        const std::size_t n = ReadAt(offset + text.size(), chunk);
        text.append(chunk, n);
        if (n < sizeof chunk)
            return text;
    }
}

void File::Append(std::string_view bytes)
{
    WriteAt(Size(), bytes);
}

std::string ReadWholeFile(const std::filesystem::path& path)
{
    const std::optional<File> file = File::OpenIfPresent(path, OpenMode::Read);
    // A missing file reads as empty, the same as an empty file.
    return file ? file->ReadFrom(0) : std::string();
}

bool TouchFile(const std::filesystem::path& path, Permissions permissions)
{
    std::error_code error;
    // Setting the modification time fails when the file is missing. The fallback then creates it
    // and closes it at once, and false comes only when both steps fail.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), error);
    if (!error)
        return true;
    try {
        File::Open(path, OpenMode::ReadWriteCreate, permissions);
        return true;
    } catch (const ESystemError&) {
        return false;
    }
}

} // namespace tarvik::sys
