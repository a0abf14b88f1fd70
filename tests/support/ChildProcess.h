#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarvik::test {

// A program run as a child process whose standard output the test reads line by line; standard
// error goes to the test's own. The child is killed and reaped at the end if still running.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of output; nothing at its end or when none comes within `bound`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds bound = std::chrono::seconds{120});
    void Signal(int signal);
    // Waits for the end; the exit code, or 128 + the signal that ended it.
    int Wait();

private:
    pid_t FPid = -1;
    int FOut = -1;
    std::string FBuffer;
};

} // namespace tarvik::test
