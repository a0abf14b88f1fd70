#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tarvik::sys {

struct ProcessOutcome {
    bool exited = false; // the program ran and exited by itself within the time allowed
    int exitCode = -1;
    std::string output; // what it wrote to its standard output
};

// Runs argv[0] (a path, not looked up on PATH) with the arguments as given (UTF-8), no shell
// involved, standard input and error on the null device. A program still running after `timeout`
// is killed with all it started (its process group; on Windows, the job object it runs in).
ProcessOutcome RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

} // namespace tarvik::sys
