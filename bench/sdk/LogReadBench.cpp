// Reading a large attendance log from a terminal over loopback TCP into memory.
// The terminal is the simulator program in a process of its own, so the peak memory
// reported is the reading side's alone.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sdk/NetworkSdk.h"

namespace {

// A tarvik-terminal-sim child serving `records` generated records of 40 bytes on a free port.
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

long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ReadLogOverTcp(benchmark::State& state)
{
    const long records = state.range(0);
    SimProcess sim(records);
    const long rssBefore = PeakRssKiB();
    for (auto _ : state) {
        auto sdk = tarvik::CreateNetworkSdk();
        if (!sdk->Connect_Net("127.0.0.1", sim.Port()) || !sdk->ReadGeneralLogData(1)) {
            state.SkipWithError("the simulator did not answer");
            return;
        }
        std::string enroll;
        int32_t verify, inOut, year, month, day, hour, minute, second, workCode;
        long fetched = 0;
        while (sdk->SSR_GetGeneralLogData(1, enroll, verify, inOut, year, month, day, hour, minute, second, workCode))
            ++fetched;
        if (fetched != records)
            state.SkipWithError("records went missing");
        sdk->Disconnect();
    }
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MiB"] = static_cast<double>(PeakRssKiB()) / 1024.0;
    state.counters["rss_growth_MiB"] = static_cast<double>(PeakRssKiB() - rssBefore) / 1024.0;
}
BENCHMARK(BM_ReadLogOverTcp)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
