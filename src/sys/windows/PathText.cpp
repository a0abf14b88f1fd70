#include "sys/PathText.h"

#include <windows.h>

#include <string>

namespace tarvik::sys {

// Converted here at its exact length: the C++ library's conversion from UTF-8 first makes room for
// five times as many characters.
std::filesystem::path PathOf(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
    return std::filesystem::path(std::move(wide));
}

} // namespace tarvik::sys
