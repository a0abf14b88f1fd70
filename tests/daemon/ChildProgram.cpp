/*
 * Runs a program as a child process for the tests, with standard input from /dev/null and standard
 * output and error on pipes collected into FOutput and FErrors. ReadSome is the only reading step:
 * it polls both pipes until a deadline, appends what came and closes a pipe once it has ended.
 * WaitForErrorLine and Wait both loop on it. FErrorsSeen stops WaitForErrorLine from matching a
 * line twice across calls. Wait reaps the child and sets FPid to -1, so the destructor then kills
 * nothing.
 */
#include "ChildProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

// The process environment, passed to posix_spawn so the child inherits it.
extern char** environ;

namespace tarvik::test {

ChildProgram::ChildProgram(const std::vector<std::string>& argv)
{
    int out[2];
    int err[2];
    // O_CLOEXEC keeps both pipe ends out of any child. The dup2 duplicates on 1 and 2 do not carry
    // the flag, so the child holds only those write ends.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // These file actions run in the child before the program starts: descriptor 0 reads /dev/null,
    // and 1 and 2 go to the pipes' write ends.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // posix_spawn does not search PATH, so argv[0] must name the program by its path.
    const int started = posix_spawn(&FPid, args[0], &actions, nullptr, args.data(), environ);
    // Next the parent closes its write ends, which leaves the child as the only writer, so a read
    // returns end of file once the child's streams close.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    FOut = out[0];
    FErr = err[0];
    if (started != 0)
        throw std::runtime_error("cannot start " + argv[0]);
}

ChildProgram::~ChildProgram()
{
    // Only a child that Wait has not reaped is still recorded here; it is killed and reaped.
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    if (FOut >= 0)
        ::close(FOut);
    if (FErr >= 0)
        ::close(FErr);
}

bool ChildProgram::ReadSome(std::chrono::steady_clock::time_point deadline)
{
    std::vector<pollfd> fds;
    if (FOut >= 0)
        fds.push_back({FOut, POLLIN, 0});
    if (FErr >= 0)
        fds.push_back({FErr, POLLIN, 0});
    if (fds.empty())
        return false;
    // The time left, in milliseconds; at or past the deadline the call returns false without
    // polling.
    const auto left = std::chrono::duration_cast<Duration>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    // A timeout or a poll error ends the call with false.
    if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0)
        return false;
    for (const pollfd& p : fds) {
        // One read per ready pipe per call; a pipe whose writer has closed is reported ready, and
        // its read returns 0.
        if (p.revents == 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
        const bool isOut = p.fd == FOut;
        // A read of 0 or an error closes that pipe and marks it -1, so later polls skip it.
        if (n > 0) {
            (isOut ? FOutput : FErrors).append(buffer, static_cast<std::size_t>(n));
        } else {
            ::close(p.fd);
            (isOut ? FOut : FErr) = -1;
        }
    }
    return true;
}

bool ChildProgram::WaitForErrorLine(const std::function<bool(const std::string&)>& match, Duration bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        std::size_t end = 0;
        // Only complete lines are matched; a partial line stays in FErrors until its newline
        // arrives.
        while ((end = FErrors.find('\n', FErrorsSeen)) != std::string::npos) {
            const std::string line = FErrors.substr(FErrorsSeen, end - FErrorsSeen);
            FErrorsSeen = end + 1;
            if (match(line))
                return true;
        }
        // Stops at the deadline or once both streams have ended without a matching line.
        if (!ReadSome(deadline))
            return false;
    }
}

void ChildProgram::Signal(int signal)
{
    ::kill(FPid, signal);
}

int ChildProgram::Wait(Duration bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (FOut >= 0 || FErr >= 0) {
        // When ReadSome fails while a stream is still open, the deadline has passed, and -1 is
        // returned without reaping the child.
        if (!ReadSome(deadline) && (FOut >= 0 || FErr >= 0))
            return -1;
    }
    int status = 0;
    ::waitpid(FPid, &status, 0);
    FPid = -1;
    // A child that ended by a signal gives -1, the same as a timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace tarvik::test
