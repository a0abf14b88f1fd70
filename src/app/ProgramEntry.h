#pragma once

#include <functional>

namespace tarvik {

// Starts the window application and returns its exit code when it has ended.
using WindowApplicationStart = std::function<int(int argc, char** argv)>;

// The program entry: "--help" or "-h" prints how to call the program and "--version" its stamped
// version; with all six export switches the command-line export runs, without any window,
// settings, device list or data files; otherwise the window application starts. The exit code:
// 0 whenever the program ends normally.
int RunProgram(int argc, char** argv, const WindowApplicationStart& startWindowApplication);

} // namespace tarvik
