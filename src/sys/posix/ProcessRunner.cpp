/*
 * Runs a program with a deadline and captures its standard output. RunProcess makes a
 * close-on-exec pipe and spawns the program with SpawnSettings, which wire the pipe's write end to
 * its stdout. It then closes its own write end, and ReadUntilClosed gathers output until end of
 * file or the deadline. On a timeout the child's whole process group is killed, and WaitFor reaps
 * the child in either case. Descriptor and SpawnSettings release what they hold when they leave
 * scope.
 */
#include "sys/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace tarvik::sys {
namespace {

// Owns a file descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The spawn settings: output into the pipe, the rest to /dev/null, a process group of its own
// (so that a timeout ends everything it started) and default signal handling.
class SpawnSettings {
public:
    explicit SpawnSettings(int outputFd)
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_init(&attributes_);
        sigset_t signals;
        sigemptyset(&signals);
        // An empty mask, so the child starts with no signal blocked, whatever this process blocks.
        posix_spawnattr_setsigmask(&attributes_, &signals);
        sigaddset(&signals, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes_, &signals);
        // Group 0 makes the child's group id equal its pid, which is what lets kill(-pid) reach
        // the group.
        posix_spawnattr_setpgroup(&attributes_, 0);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    ~SpawnSettings()
    {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// Reads the pipe until the program closes it; false when the deadline came first.
bool ReadUntilClosed(int fd, std::chrono::steady_clock::time_point deadline, std::string& output)
{
    char buffer[4096];
    for (;;) {
        // Truncated to whole milliseconds: 0.9 ms left becomes 0 and ends the read as timed out.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // Zero is end of file, which comes once every holder of the write end has closed it; a
        // read error also ends the read as closed.
        if (count <= 0)
            return true;
        output.append(buffer, static_cast<std::size_t>(count));
    }
}

int WaitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

} // namespace

ProcessOutcome RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout)
{
    ProcessOutcome outcome;
    if (argv.empty())
        return outcome;
    int fds[2];
    // Close-on-exec keeps both ends out of the child; dup2 onto stdout gives the child its own
    // copy without that flag.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return outcome;
    Descriptor readEnd(fds[0]);
    Descriptor writeEnd(fds[1]);

    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawn needs the argument list to end with a null pointer.
    arguments.push_back(nullptr);

    pid_t pid = 0;
    {
        const SpawnSettings settings(writeEnd.get());
        // arguments[0] is taken as a path, because posix_spawn does not search PATH.
        if (::posix_spawn(&pid, arguments[0], settings.actions(), settings.attributes(), arguments.data(), environ) !=
            0) {
            return outcome;
        }
    }
    // While this process holds the write end, the read would never see end of file.
    writeEnd.reset();

    const bool closed = ReadUntilClosed(readEnd.get(), std::chrono::steady_clock::now() + timeout, outcome.output);
    if (!closed)
        ::kill(-pid, SIGKILL);
    const int status = WaitFor(pid);
    // A timed-out run counts as not exited even if the child had finished, and exitCode is then
    // left unset.
    outcome.exited = closed && status >= 0 && WIFEXITED(status);
    if (outcome.exited)
        outcome.exitCode = WEXITSTATUS(status);
    return outcome;
}

} // namespace tarvik::sys
