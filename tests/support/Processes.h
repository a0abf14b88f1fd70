#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace tarvik::test {

// Whether the process with this id (decimal) no longer runs: it is gone, or only waits to be reaped.
bool ProcessHasEnded(const std::string& pid);

// The most memory the running process with this id has held resident at once, in MiB (Linux: its
// VmHWM; Windows: its peak working set); nothing when the system does not tell.
std::optional<long> PeakMemoryMiB(pid_t pid);

} // namespace tarvik::test
