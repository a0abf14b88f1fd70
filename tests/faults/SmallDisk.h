#pragma once

#include <filesystem>
#include <string>

// A small file system of its own on a folder (a tmpfs), to make a full or a read-only disk. Only
// Linux mounts one for a test; each system says why it cannot.
namespace tarvik::test {

// Mounts a tmpfs with `options` ("size=16k", "size=1m,ro") on `folder`: empty when it is mounted,
// else why not.
std::string MountSmallDisk(const std::filesystem::path& folder, const char* options);

// Takes the file system off `folder` again, even while files in it are open.
void UnmountSmallDisk(const std::filesystem::path& folder);

} // namespace tarvik::test
