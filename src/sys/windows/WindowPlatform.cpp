/*
 * Names the default window platform list on Windows: just "windows".
 */
#include "sys/WindowPlatform.h"

namespace tarvik::sys {

const char* DefaultWindowPlatforms()
{
    return "windows";
}

} // namespace tarvik::sys
