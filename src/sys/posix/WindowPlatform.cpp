/*
 * Gives a fixed, semicolon-separated list of window platform names.
 */
#include "sys/WindowPlatform.h"

namespace tarvik::sys {

const char* DefaultWindowPlatforms()
{
    return "xcb;wayland";
}

} // namespace tarvik::sys
