#include "EnvTestSupport.h"

#include <sys/stat.h>

namespace tarvik::test {

ScopedTimeLocale::ScopedTimeLocale(const char* name) : FOld(std::setlocale(LC_TIME, nullptr))
{
    FOk = std::setlocale(LC_TIME, name) != nullptr;
}

ScopedTimeLocale::~ScopedTimeLocale()
{
    std::setlocale(LC_TIME, FOld.c_str());
}

unsigned Permissions(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace tarvik::test
