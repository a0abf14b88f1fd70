#pragma once

namespace tarvik {

// The exit code when the window program cannot open a window.
inline constexpr int kNoDisplayExitCode = 2;

// The start of the window application: returns its exit code when it has ended, or, without a
// display, writes one line on standard error and returns kNoDisplayExitCode.
int StartWindowApplication(int argc, char** argv);

} // namespace tarvik
