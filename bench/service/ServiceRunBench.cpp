// A run of tarvik-service import-now over many simulated terminals at once, some of them silent,
// with several values of _ParallelImports: the run's wall time and the service process's peak
// memory, beside the time of one terminal's import alone. The terminals are simulators in this
// process, so the peak memory is the service's alone.
//
//   bench_service [terminals] [records] [silent] [connect-ms]      (defaults 50 20000 10 1000)
//
// The connect deadline (TARVIK_CONNECT_TIMEOUT_MS) is lowered from its default of 5 s to
// [connect-ms] so that silent terminals, tried three times each, do not rule the run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TerminalSim.h"
#include "core/EnrollDevicesList.h"
#include "env/PackedFile.h"
#include "env/ProgramFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Measure {
    double seconds = 0;
    long peakKiB = 0;
    int status = -1;
};

// Runs tarvik-service with `args`, its output thrown away.
Measure RunService(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{TARVIK_SERVICE_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) != 0)
        throw std::runtime_error("cannot start tarvik-service");
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Measure m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    m.peakKiB = usage.ru_maxrss;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

void WriteSettings(const fs::path& file, const fs::path& output, int parallel)
{
    std::ofstream(file) << "[Public]\nsetImportedDataDir=" << output.string() << "\nsetAutoImport=0\n"
                        << "_RetryDelaySecs=0\n_ParallelImports=" << parallel << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    const int terminals = argc > 1 ? std::atoi(argv[1]) : 50;
    const int records = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int silent = argc > 3 ? std::atoi(argv[3]) : 10;
    const std::string connectMs = argc > 4 ? argv[4] : "1000";

    char pattern[] = "/tmp/tarvik-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path dir = pattern;
    setenv("TARVIK_COMMON_APPDATA", dir.c_str(), 1);
    setenv("TARVIK_CONNECT_TIMEOUT_MS", connectMs.c_str(), 1);
    const fs::path folder = tarvik::GetProgramFolder(false);
    fs::create_directories(folder);
    const fs::path output = dir / "out";

    // The silent terminals are spread among the others; nothing is emptied, so every run finds
    // the same records.
    std::vector<std::unique_ptr<tarvik::sim::TerminalSim>> sims;
    tarvik::TEnrollDevicesList devices;
    int firstAnswering = 0;
    for (int i = 0; i < terminals; ++i) {
        tarvik::sim::TerminalSimOptions options;
        const bool quiet = silent > 0 && i % (terminals / silent) == terminals / silent - 1;
        if (quiet)
            options.fault = tarvik::sim::Fault::kSilent;
        else
            options.generatedRecords = static_cast<std::size_t>(records);
        sims.push_back(std::make_unique<tarvik::sim::TerminalSim>(options));
        const int32_t id = devices.getNewId();
        if (!quiet && firstAnswering == 0)
            firstAnswering = id;
        devices.AddDevice(id, "", "Terminal " + std::to_string(id), "", "", "", 0, 0, 0, true, false, 0, 1, "", 0,
                          "127.0.0.1", sims.back()->Port(), "");
    }
    tarvik::WritePackedText((folder / tarvik::kDevicesFileName).string(), devices.GetJSonText());

    std::printf("%d terminals x %d records, %d silent; connect deadline %s ms (TARVIK_CONNECT_TIMEOUT_MS)\n", terminals,
                records, silent, connectMs.c_str());
    double single = 0;
    for (int i = 0; i < 3; ++i) {
        fs::remove_all(output);
        fs::create_directories(output);
        WriteSettings(folder / tarvik::kSettingsFileName, output, 1);
        const Measure one = RunService({"import-now", "--device", std::to_string(firstAnswering)});
        single = std::max(single, one.seconds);
        std::printf("one terminal alone: %.2f s, peak %ld KiB, exit %d\n", one.seconds, one.peakKiB, one.status);
    }
    const double target = 1.5 * (single + std::atof(connectMs.c_str()) / 1000.0);
    for (int parallel : {1, 4, 8}) {
        fs::remove_all(output);
        fs::create_directories(output);
        WriteSettings(folder / tarvik::kSettingsFileName, output, parallel);
        const Measure run = RunService({"import-now"});
        std::printf("_ParallelImports=%d: %.2f s, peak %.1f MB, exit %d%s\n", parallel, run.seconds,
                    run.peakKiB / 1024.0, run.status,
                    parallel == 8 ? (run.seconds <= target ? " (within the target)" : " (over the target)") : "");
    }
    std::printf("target with 8: at most %.2f s (1.5 x (slowest single %.2f s + one connect deadline)), 150 MB\n",
                target, single);
    fs::remove_all(dir);
    return 0;
}
