#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::test {

// A program run as a child process, its standard input empty and its standard output and error
// on pipes that are read as they come (neither fills while the test waits for the other); every
// wait is bounded. A child still running at the end is killed and reaped.
class ChildProcess {
public:
    using Duration = std::chrono::milliseconds;
    // Long enough for any run of a test on a loaded machine; it only keeps a broken one from hanging.
    static constexpr Duration kBound{120000};
    // What Wait gives for a child that Kill ended: the status a POSIX shell gives a program that
    // SIGKILL (9) ended.
    static constexpr int kKilledStatus = 128 + 9;

    // Starts argv[0] with the arguments; the environment is this process's, or exactly
    // `environment` ("NAME=value" each) when given.
    explicit ChildProcess(const std::vector<std::string>& argv,
                          const std::optional<std::vector<std::string>>& environment = std::nullopt);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of standard output; nothing at its end or when none comes within `bound`.
    std::optional<std::string> ReadLine(Duration bound = kBound);
    // Reads until a line of standard error satisfies `match`, or the program ends, or `bound`
    // passes; true when the line came.
    bool WaitForErrorLine(const std::function<bool(const std::string&)>& match, Duration bound = kBound);
    // POSIX: sends the signal. Windows, which has no signals: SIGTERM and SIGINT set the child's stop
    // event, which the program takes as a request to stop (as it does Ctrl+C), or end a child that
    // has none with 128 + the signal; any other signal kills it, as Kill does.
    void Signal(int signal);
    // Ends the child and all it started at once (SIGKILL; on Windows its job is ended, with the exit
    // status a POSIX shell gives a program that SIGKILL ended).
    void Kill();
    // The child's process id while it has not been waited for; -1 after.
    pid_t Pid() const { return FPid; }
    // Reads both streams to their end and waits for the exit: the exit status, 128 + the signal
    // that ended it, or -1 when it was still running after `bound` (the end of the object kills it).
    int Wait(Duration bound = kBound);
    // The signal that ended the program, once Wait has seen its end; 0 when it exited.
    int EndSignal() const { return FEndSignal; }

    // All that the program wrote so far to its standard output and error.
    const std::string& Output() const { return FOutput; }
    const std::string& Errors() const { return FErrors; }

private:
    // Whether its standard output may still bring something.
    bool OutputOpen() const;
    // Reads what is there, waiting until `deadline` for something; false at the end of both streams
    // or at the deadline.
    bool ReadSome(std::chrono::steady_clock::time_point deadline);
    // The next whole line of `text` from `seen` on, moving `seen` past it.
    static std::optional<std::string> NextLine(const std::string& text, std::size_t& seen);

    pid_t FPid = -1;
    int FEndSignal = 0;
#ifdef _WIN32
    struct TWindows; // the child, its job and the threads that read its streams
    std::unique_ptr<TWindows> FWindows;
    bool FOutOpen = true;
    bool FErrOpen = true;
#else
    int FOut = -1;
    int FErr = -1;
#endif
    std::string FOutput;
    std::string FErrors;
    std::size_t FOutputSeen = 0; // the part of FOutput already given line by line
    std::size_t FErrorsSeen = 0; // the part of FErrors already matched line by line
};

} // namespace tarvik::test
