/*
 * Mounts a fresh tmpfs on the folder with the given mount options, so tests can get a tiny or
 * read-only disk.
 */
#include "SmallDisk.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace tarvik::test {

std::string MountSmallDisk(const std::filesystem::path& folder, const char* options)
{
    // Any mount failure becomes the returned reason, so the caller can skip instead of failing.
    if (::mount("tarvik-faults", folder.c_str(), "tmpfs", 0, options) == 0)
        return {};
    return std::string("mounting a small file system is not allowed here: ") + std::strerror(errno);
}

void UnmountSmallDisk(const std::filesystem::path& folder)
{
    ::umount2(folder.c_str(), MNT_DETACH);
}

} // namespace tarvik::test
