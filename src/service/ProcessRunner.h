#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tarvik {

struct ProcessOutcome {
    bool exited = false; // the program ran and exited by itself within the time allowed
    int exitCode = -1;
    std::string output; // what it wrote to its standard output
};

// Runs argv[0] (a path, not looked up on PATH) with the arguments as given, no shell involved,
// standard input and error on /dev/null. A program still running after `timeout` is killed
// with all it started.
ProcessOutcome RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

} // namespace tarvik
