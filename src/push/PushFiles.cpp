/*
 * Builds the per-device file names in the receiver's folder and reads and writes the one-line mark
 * files. Each name is the decimal device number followed by a fixed extension, so callers that
 * pass the same folder and number get the same path. ReadMark and WriteMark share the "<digits>\n"
 * text, and LastHeard uses only the seen file's modification time, never its content.
 */
#include "push/PushFiles.h"

#include <charconv>
#include <stdexcept>
#include <string>
#include <chrono>
#include <filesystem>

#include "env/ProgramFolder.h"
#include "sys/DurableFile.h"
#include "sys/PathText.h"

namespace tarvik::push {

namespace {

std::filesystem::path DeviceFile(const std::filesystem::path& folder, int32_t deviceId, const char* extension)
{
    // The extension is appended rather than swapped, so device 7 with ".spool.next" gives
    // "7.spool.next"; a negative number keeps its sign, as in "-3.spool".
    return folder / (std::to_string(deviceId) + extension);
}

} // namespace

std::filesystem::path PushFolderPath()
{
    return InProgramFolder({kPushFolderName});
}

std::filesystem::path SpoolFile(const std::filesystem::path& folder, int32_t deviceId)
{
    return DeviceFile(folder, deviceId, ".spool");
}

std::filesystem::path TakenFile(const std::filesystem::path& folder, int32_t deviceId)
{
    return DeviceFile(folder, deviceId, ".taken");
}

std::filesystem::path TakingFile(const std::filesystem::path& folder, int32_t deviceId)
{
    return DeviceFile(folder, deviceId, ".taking");
}

std::filesystem::path StampFile(const std::filesystem::path& folder, int32_t deviceId)
{
    return DeviceFile(folder, deviceId, ".stamp");
}

std::filesystem::path SeenFile(const std::filesystem::path& folder, int32_t deviceId)
{
    return DeviceFile(folder, deviceId, ".seen");
}

std::filesystem::path CommandsFile(const std::filesystem::path& folder, int32_t deviceId)
{
    return DeviceFile(folder, deviceId, ".commands");
}

std::filesystem::path SentFile(const std::filesystem::path& folder, int32_t deviceId)
{
    return DeviceFile(folder, deviceId, ".sent");
}

std::filesystem::path NextSpoolFile(const std::filesystem::path& folder, int32_t deviceId)
{
    return DeviceFile(folder, deviceId, ".spool.next");
}

std::filesystem::path CompactingFile(const std::filesystem::path& folder, int32_t deviceId)
{
    return DeviceFile(folder, deviceId, ".compacting");
}

uint64_t ReadMark(const std::filesystem::path& file)
{
    const std::string text = sys::ReadWholeFile(file);
    // Empty text gives 0, the same as a mark never written.
    if (text.empty())
        return 0;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The digits must be followed at once by a line feed: "42\n" gives 42, while "42 \n", "-1\n"
    // or "x\n" throw. Text without a line feed ends at the string's terminating null, which is not
    // '\n', so it throws too.
    if (error != std::errc{} || end == text.data() || *end != '\n')
        throw std::runtime_error("damaged file " + sys::Utf8(file));
    return value;
}

void WriteMark(const std::filesystem::path& file, uint64_t mark)
{
    sys::WriteDurably(file, std::to_string(mark) + "\n");
}

std::optional<std::chrono::system_clock::time_point> LastHeard(const std::filesystem::path& folder, int32_t deviceId)
{
    std::error_code error;
    // Any error, including a missing seen file, gives no time instead of an exception; to_sys
    // turns the file clock's time into a system clock time.
    const std::filesystem::file_time_type changed = std::filesystem::last_write_time(SeenFile(folder, deviceId), error);
    if (error)
        return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(changed));
}

} // namespace tarvik::push
