#include "EnvTestSupport.h"

#include <string_view>

namespace tarvik::test {

ScopedTimeLocale::ScopedTimeLocale(const char* name) : FOld(std::setlocale(LC_TIME, nullptr))
{
    FOk = std::setlocale(LC_TIME, name) != nullptr;
#ifdef _WIN32
    // Windows' C runtime knows a locale by its language and country, with the locale's own ANSI
    // code page: "de_DE" for "de_DE.UTF-8".
    const std::string_view withoutEncoding = std::string_view(name).substr(0, std::string_view(name).find('.'));
    FOk = FOk || std::setlocale(LC_TIME, std::string(withoutEncoding).c_str()) != nullptr;
#endif
}

ScopedTimeLocale::~ScopedTimeLocale()
{
    std::setlocale(LC_TIME, FOld.c_str());
}

unsigned Permissions(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error)
        return 0;
    return static_cast<unsigned>(status.permissions()) & 07777;
}

} // namespace tarvik::test
