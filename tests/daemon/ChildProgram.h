#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tarvik::test {

// A program run as a child process with its standard output and error on pipes, read as they
// come, each wait bounded.
class ChildProgram {
public:
    using Duration = std::chrono::milliseconds;

    // Starts argv[0] with the arguments; the environment is this process's.
    explicit ChildProgram(const std::vector<std::string>& argv);
    // Kills a child that is still running.
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Reads until a line of standard error satisfies `match`, or the program ends, or `bound`
    // passes; true when the line came.
    bool WaitForErrorLine(const std::function<bool(const std::string&)>& match, Duration bound);
    void Signal(int signal);
    pid_t Pid() const { return FPid; }
    // Reads both streams to their end and waits for the exit; the exit status, or -1 when the
    // program was still running after `bound` (it is killed then) or ended by a signal.
    int Wait(Duration bound);

    const std::string& Output() const { return FOutput; }
    const std::string& Errors() const { return FErrors; }

private:
    // Reads what is there, waiting until `deadline` for something; false at the end of both streams
    // or at the deadline.
    bool ReadSome(std::chrono::steady_clock::time_point deadline);

    pid_t FPid = -1;
    int FOut = -1;
    int FErr = -1;
    std::string FOutput;
    std::string FErrors;
    std::size_t FErrorsSeen = 0; // the part of FErrors already matched line by line
};

} // namespace tarvik::test
