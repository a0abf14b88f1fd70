/*
 * Starts a program with posix_spawn, taking its input from /dev/null and sending its output and
 * errors to two pipes that the parent drains into FOutput and FErrors. ReadSome polls both pipes
 * up to a deadline and closes each one when it ends. Wait drains the pipes until both close, then
 * waits for the exit through a pidfd within the same bound. The destructor kills and reaps a child
 * that has not been waited for.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>

extern char** environ;

namespace tarvik::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::optional<std::vector<std::string>>& environment)
{
    int out[2];
    int err[2];
    // O_CLOEXEC keeps the pipe ends out of the child except where dup2 places them on descriptors
    // 1 and 2, and out of any other program started meanwhile.
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        throw std::runtime_error("no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> variables;
    if (environment) {
        for (const std::string& variable : *environment)
            variables.push_back(const_cast<char*>(variable.c_str()));
        variables.push_back(nullptr);
    }
    // Without an environment, the child inherits this process's own through environ. args[0] is
    // used as a path and is not looked up in PATH.
    const int started =
        posix_spawn(&FPid, args[0], &actions, nullptr, args.data(), environment ? variables.data() : environ);
    // The write ends are closed here whether or not the start worked, so the read ends see end of
    // file once the child closes its copies.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    FOut = out[0];
    FErr = err[0];
    if (started != 0) {
        // Setting FPid to -1 keeps the destructor from signalling or waiting for anything.
        FPid = -1;
        ::close(FOut);
        ::close(FErr);
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

ChildProcess::~ChildProcess()
{
    // Only ever the child started here: a pid of -1 or 0 would signal other processes.
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    if (FOut >= 0)
        ::close(FOut);
    if (FErr >= 0)
        ::close(FErr);
}

bool ChildProcess::ReadSome(std::chrono::steady_clock::time_point deadline)
{
    std::vector<pollfd> fds;
    if (FOut >= 0)
        fds.push_back({FOut, POLLIN, 0});
    if (FErr >= 0)
        fds.push_back({FErr, POLLIN, 0});
    if (fds.empty())
        return false;
    for (;;) {
        // The remaining time is recomputed on each pass so an interrupted poll does not stretch
        // the deadline. A deadline already past returns false at once.
        const auto left = std::chrono::duration_cast<Duration>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        if (ready > 0)
            break;
        // A timeout, or any error other than EINTR, ends the call with nothing read.
        if (ready == 0 || errno != EINTR)
            return false;
    }
    for (const pollfd& p : fds) {
        if (p.revents == 0)
            continue;
        // At most 4096 bytes are read from each ready stream per call, so a call returns after one
        // round even if more is waiting.
        char buffer[4096];
        const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
        const bool isOut = p.fd == FOut;
        // A read of zero bytes is end of file. The stream is closed and set to -1, which drops it
        // from later polls and tells Wait and OutputOpen it has ended.
        if (n > 0) {
            (isOut ? FOutput : FErrors).append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            ::close(p.fd);
            (isOut ? FOut : FErr) = -1;
        }
    }
    // True means something happened, either data or an end, not that text arrived.
    return true;
}

void ChildProcess::Signal(int signal)
{
    if (FPid > 0)
        ::kill(FPid, signal);
}

void ChildProcess::Kill()
{
    Signal(SIGKILL);
}

bool ChildProcess::OutputOpen() const
{
    return FOut >= 0;
}

int ChildProcess::Wait(Duration bound)
{
    // After a successful Wait, FPid is -1, so a second Wait returns -1.
    if (FPid <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (FOut >= 0 || FErr >= 0) {
        // False from ReadSome with a stream still open means the deadline passed or poll failed.
        if (!ReadSome(deadline) && (FOut >= 0 || FErr >= 0))
            return -1;
    }
    // Both streams ended, which a program does as it ends; its end is waited for within the bound too.
    const int ending = static_cast<int>(::syscall(SYS_pidfd_open, FPid, 0));
    if (ending < 0)
        return -1;
    pollfd p{ending, POLLIN, 0};
    int ready = 0;
    do {
        const auto left = std::chrono::duration_cast<Duration>(deadline - std::chrono::steady_clock::now());
        // A negative remainder is clamped to 0 so poll checks once instead of waiting forever.
        ready = ::poll(&p, 1, static_cast<int>(std::max<Duration::rep>(0, left.count())));
    } while (ready < 0 && errno == EINTR);
    ::close(ending);
    int status = 0;
    if (ready <= 0 || ::waitpid(FPid, &status, 0) != FPid)
        return -1;
    FPid = -1;
    FEndSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // A child ended by a signal reports 128 plus the signal's number, so SIGKILL (9) gives 137.
    // FEndSignal keeps the signal itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace tarvik::test
