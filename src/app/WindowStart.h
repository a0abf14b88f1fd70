#pragma once

namespace tarvik {

// The start of the window application: returns its exit code when it has ended.
int StartWindowApplication(int argc, char** argv);

} // namespace tarvik
