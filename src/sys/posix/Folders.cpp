/*
 * Folder and path helpers for POSIX: creating a folder, checking write access, fixed system
 * places, this program's executable and paths from environment variables. Failures come back as
 * errno values or empty paths.
 */
#include "sys/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tarvik::sys {

int MakeFolder(const std::filesystem::path& folder, Permissions permissions)
{
    // Only the bits in kUnixBits reach mkdir, and the process umask narrows them further.
    return ::mkdir(folder.c_str(), permissions & kUnixBits) == 0 ? 0 : errno;
}

int MayWriteIn(const std::filesystem::path& folder)
{
    // X_OK too, because entries can be made in a folder only when it can also be searched.
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

std::filesystem::path CommonAppDataFolder()
{
    return "/var/lib";
}

std::filesystem::path ProgramFile(std::string_view name)
{
    // The name is returned unchanged, with no suffix added.
    return name;
}

std::filesystem::path RunningProgram()
{
    std::error_code error;
    // On Linux, /proc/self/exe links to this process's executable; any error gives an empty path.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

std::filesystem::path PathFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::filesystem::path(value) : std::filesystem::path();
}

} // namespace tarvik::sys
