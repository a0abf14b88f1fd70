#include "sys/File.h"

#include <cerrno>
#include <utility>

#include "sys/SystemCalls.h"
#include "sys/SystemError.h"

// The parts of File that every system shares.
namespace tarvik::sys {

File::~File()
{
    if (IsOpen())
        os::Close(FHandle);
}

File::File(File&& other) noexcept : FHandle(std::exchange(other.FHandle, kNone)), FPath(std::move(other.FPath)) {}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (IsOpen())
            os::Close(FHandle);
        FHandle = std::exchange(other.FHandle, kNone);
        FPath = std::move(other.FPath);
    }
    return *this;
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
    return file ? file->ReadFrom(0) : std::string();
}

} // namespace tarvik::sys
