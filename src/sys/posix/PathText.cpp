#include "sys/PathText.h"

namespace tarvik::sys {

// Paths here are bytes, and the program's texts are UTF-8 already.
std::filesystem::path PathOf(std::string_view utf8)
{
    return std::filesystem::path(utf8);
}

} // namespace tarvik::sys
