#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Paths as the program's texts hold them: UTF-8 on every system (a path's narrow string() would go
// through Windows' ANSI code page).
namespace tarvik::sys {

// The separator of the names in a path as the system writes it: "/", or "\\" on Windows, which
// takes "/" as well.
inline constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
inline constexpr bool IsSeparator(char c)
{
    return c == '/' || c == kSeparator;
}

std::string Utf8(const std::filesystem::path& path);
std::filesystem::path PathOf(std::string_view utf8);

} // namespace tarvik::sys
