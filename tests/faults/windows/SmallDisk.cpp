#include "SmallDisk.h"

namespace tarvik::test {

std::string MountSmallDisk(const std::filesystem::path&, const char*)
{
    // A disk of a few kilobytes would need a virtual disk made, formatted and mounted by an
    // administrator, which neither a test nor Wine can do.
    return "Windows has no small file system (tmpfs) that a test may mount on a folder";
}

void UnmountSmallDisk(const std::filesystem::path&) {}

} // namespace tarvik::test
