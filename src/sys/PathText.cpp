/*
 * Gives a path as UTF-8 text by copying its u8string's bytes into a plain string.
 */
#include "sys/PathText.h"

namespace tarvik::sys {

std::string Utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace tarvik::sys
