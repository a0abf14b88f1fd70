#pragma once

#include <functional>
#include <iosfwd>
#include <span>
#include <string>

namespace tarvik {

// How to call the program: the window program, or the command-line export with its six
// switches, an example and the statuses of its result.
void WriteProgramUsage(std::ostream& out);

// The line for standard error when the window program cannot open a window: it needs a display,
// and the export would need the switches that `args` lack, which it names.
std::string NoDisplayLine(std::span<const std::string> args);
// The same for a build without the window program (on Windows, so far).
std::string NoWindowProgramLine(std::span<const std::string> args);

// Reads an environment variable: its value, or nothing when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// Whether Qt can be expected to open a window here, judged before it is asked (it ends the
// process when it cannot connect to a display). The platforms named in QT_QPA_PLATFORM (or the
// system's default ones) that need a display server need DISPLAY (xcb) or WAYLAND_DISPLAY
// (wayland); any other platform (windows, offscreen, vnc, linuxfb, ...) draws without one.
bool WindowPlatformAvailable(const EnvironmentLookup& getenv);

} // namespace tarvik
