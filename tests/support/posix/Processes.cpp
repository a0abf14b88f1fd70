/*
 * Answers from /proc whether a process has ended and the most memory it has used.
 */
#include "Processes.h"

#include <sstream>

#include "TempFiles.h"

namespace tarvik::test {

bool ProcessHasEnded(const std::string& pid)
{
    const std::string stat = ReadFile("/proc/" + pid + "/stat");
    // The state is read after the last ')' because the command name in parentheses can itself
    // contain one. A missing file reads as empty and counts as ended, and so does a zombie.
    const std::size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.compare(close, 3, ") Z") == 0);
}

std::optional<long> PeakMemoryMiB(pid_t pid)
{
    // VmHWM is given in kB, so dividing by 1024 gives whole MiB, rounded down.
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6)) / 1024; // in kB
    }
    return std::nullopt;
}

} // namespace tarvik::test
