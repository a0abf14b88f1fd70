#pragma once

#include <string>

namespace tarvik::test {

// Whether the process with this id (decimal) no longer runs: it is gone, or only waits to be reaped.
bool ProcessHasEnded(const std::string& pid);

} // namespace tarvik::test
