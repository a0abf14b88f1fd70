#pragma once

// A tarvik-terminal-sim child process for benchmarks, so that the peak memory a benchmark
// reports is the reading side's alone.
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvik::bench {

// A simulator serving `records` generated records of 40 bytes on a free port.
class SimProcess {
public:
    explicit SimProcess(long records)
    {
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            if (FILE* quiet = freopen("/dev/null", "w", stderr); !quiet)
                _exit(127); // the simulator logs every request there
            close(out[0]);
            close(out[1]);
            const std::string count = std::to_string(records);
            execl(TARVIK_SIM_PROGRAM, TARVIK_SIM_PROGRAM, "--port", "0", "--records", count.c_str(), "--record-size",
                  "40", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        FILE* in = fdopen(out[0], "r");
        char line[32] = {};
        if (!in || !fgets(line, sizeof line, in))
            throw std::runtime_error("the simulator printed no port");
        port_ = std::stoi(line);
        fclose(in);
    }
    ~SimProcess()
    {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    int Port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// The process's peak resident memory so far.
inline long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace tarvik::bench
