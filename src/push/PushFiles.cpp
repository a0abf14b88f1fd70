#include "push/PushFiles.h"

#include <string>
#include <sys/stat.h>

namespace tarvik::push {

namespace {

std::filesystem::path DeviceFile(const std::filesystem::path& folder, int32_t deviceId, const char* extension)
{
    return folder / (std::to_string(deviceId) + extension);
}

} // namespace

std::filesystem::path SpoolFile(const std::filesystem::path& folder, int32_t deviceId)
{
    return DeviceFile(folder, deviceId, ".spool");
}

std::filesystem::path ImportedFile(const std::filesystem::path& folder, int32_t deviceId)
{
    return DeviceFile(folder, deviceId, ".imported");
}

std::filesystem::path StampFile(const std::filesystem::path& folder, int32_t deviceId)
{
    return DeviceFile(folder, deviceId, ".stamp");
}

std::filesystem::path SeenFile(const std::filesystem::path& folder, int32_t deviceId)
{
    return DeviceFile(folder, deviceId, ".seen");
}

std::optional<std::chrono::system_clock::time_point> LastHeard(const std::filesystem::path& folder, int32_t deviceId)
{
    struct stat info {};
    if (::stat(SeenFile(folder, deviceId).c_str(), &info) != 0)
        return std::nullopt;
    using namespace std::chrono;
    return system_clock::time_point{
        duration_cast<system_clock::duration>(seconds{info.st_mtim.tv_sec} + nanoseconds{info.st_mtim.tv_nsec})};
}

} // namespace tarvik::push
