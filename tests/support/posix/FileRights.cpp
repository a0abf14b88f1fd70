/*
 * Reports a file's POSIX permission bits as four octal digits, and the bits that secret files are
 * expected to have.
 */
#include "FileRights.h"

#include <sys/stat.h>

#include <cstdio>

#include "sys/SystemError.h"

namespace tarvik::test {

std::string RightsOf(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw sys::ESystemError(errno, "Cannot read the rights of", path);
    char text[8];
    // Only the permission, setuid, setgid and sticky bits are kept, so owner read-write alone
    // gives 0600.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return text;
}

std::string SecretRights()
{
    return "0600";
}

} // namespace tarvik::test
