// Importing a large attendance log from a terminal over loopback TCP into an operation and
// saving it as a packed operation file, and the command-line export of such a log. The terminal is
// the simulator program in a process of its own, so the peak memory reported is the importing
// side's alone; run one case per process (--benchmark_filter) for a clean peak.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "../RecordCounters.h"
#include "../SimProcess.h"
#include "../ZlibAlone.h"
#include "app/CommandLineExport.h"
#include "device/AttendanceImport.h"
#include "env/CodePage.h"
#include "env/OperationFile.h"
#include "env/Settings.h"
#include "env/TextLines.h"

namespace {

using tarvik::bench::PeakRssKiB;
using tarvik::bench::SetRecordCounters;
using tarvik::bench::SimProcess;

// A folder of its own under /tmp, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/tarvik-bench-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const char* name) const { return (path_ / name).string(); }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// zlib alone on the operation's document in its final bytes: the fastest of three rounds, in seconds.
double ZlibAloneSeconds(const tarvik::TEnrollOperation& operation)
{
    const std::string payload = tarvik::EncodeText(tarvik::WithCrLfLines(operation.AsJSonStr()));
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        tarvik::bench::DeflateOnly(payload);
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

// state.range(0): records on the terminal; state.range(1): the device kind; state.range(2): 1 to
// save the operation file in the save step, 0 to keep the movements in memory only. A saving run
// also times zlib alone on the same document, after the peak memory is taken: zlib_alone_ms, and
// x_zlib, the fastest import's time over it.
void BM_ImportData(benchmark::State& state)
{
    const long records = state.range(0);
    SimProcess sim(records);
    TempFolder folder;
    tarvik::ImportedDataDir = folder.Path(); // where SaveOperationFile writes
    const long rssBefore = PeakRssKiB();
    tarvik::TEnrollDevice device(1);
    device.DeviceName = "Bench";
    device.DeviceType = static_cast<tarvik::TEnrollDevType>(state.range(1));
    device.DeviceConnSettings = {tarvik::edcEtherNet, "", 0, "127.0.0.1", sim.Port(), ""};
    device.DeviceEmptySetting = 0; // every iteration reads the same log
    tarvik::TSaveImportedOperation save;
    if (state.range(2) != 0) {
        save = [](tarvik::TEnrollDevice& d) {
            std::string fileName;
            tarvik::SaveOperationFile(d, fileName);
        };
    }
    double fastest = 1e300;
    for (auto _ : state) {
        tarvik::TLogStrings log;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = tarvik::ImportData(device, &log, {}, {}, 1, save).Imported();
        fastest = std::min(fastest, SecondsSince(start));
        if (!ok || device.EnrollOperation.Count() != static_cast<std::size_t>(records)) {
            state.SkipWithError("the import failed");
            break;
        }
    }
    SetRecordCounters(state, records, rssBefore);
    if (save) {
        const double zlib = ZlibAloneSeconds(device.EnrollOperation);
        state.counters["zlib_alone_ms"] = zlib * 1e3;
        state.counters["x_zlib"] = fastest / zlib;
    }
}
BENCHMARK(BM_ImportData)
    ->ArgNames({"records", "kind", "save"})
    ->Args({100'000, tarvik::edtFingerPrint, 0})
    ->Args({1'000'000, tarvik::edtFingerPrint, 0})
    ->Args({1'000'000, tarvik::edtFingerPrintColored, 0})
    ->Args({1'000'000, tarvik::edtZKVer3, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A fixed count of runs, so the case runs once: zlib alone (which holds the whole document) then
// comes after the peak memory is taken and cannot raise it.
BENCHMARK(BM_ImportData)
    ->ArgNames({"records", "kind", "save"})
    ->Args({100'000, tarvik::edtFingerPrint, 1})
    ->Args({1'000'000, tarvik::edtFingerPrint, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A device that imports new records only, on a terminal whose records were all delivered: each
// run reads the whole log and counts it against the delivered-records store, and saves nothing.
// state.range(0): records on the terminal.
void BM_ImportNewRecordsOnly(benchmark::State& state)
{
    const long records = state.range(0);
    SimProcess sim(records);
    TempFolder folder;
    ::setenv("TARVIK_COMMON_APPDATA", folder.Path().c_str(), 1); // where the store is kept
    tarvik::ImportedDataDir = folder.Path();
    tarvik::TEnrollDevice device(1);
    device.DeviceName = "Bench";
    device.DeviceType = tarvik::edtFingerPrintColored;
    device.DeviceConnSettings = {tarvik::edcEtherNet, "", 0, "127.0.0.1", sim.Port(), ""};
    device.DeviceEmptySetting = tarvik::kImportNewRecordsOnly;
    const tarvik::TSaveImportedOperation save = [](tarvik::TEnrollDevice& d) {
        std::string fileName;
        tarvik::SaveOperationFile(d, fileName);
    };
    tarvik::TLogStrings first;
    if (!tarvik::ImportData(device, &first, {}, {}, 1, save).Imported()) {
        state.SkipWithError("the first import failed");
        return;
    }
    const long rssBefore = PeakRssKiB();
    for (auto _ : state) {
        tarvik::TLogStrings log;
        if (tarvik::ImportData(device, &log, {}, {}, 1, save).result != tarvik::TImportResult::NothingNew) {
            state.SkipWithError("a record was taken for new");
            break;
        }
    }
    SetRecordCounters(state, records, rssBefore);
    ::unsetenv("TARVIK_COMMON_APPDATA");
}
BENCHMARK(BM_ImportNewRecordsOnly)
    ->ArgNames({"records"})
    ->Args({100'000})
    ->Args({1'000'000})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// state.range(0): records on the terminal, exported with -CType Log -ZKType 2.
void BM_CommandLineExport(benchmark::State& state)
{
    const long records = state.range(0);
    SimProcess sim(records);
    TempFolder folder;
    tarvik::TExportSwitches switches{"127.0.0.1", std::to_string(sim.Port()), folder.File("export.json"), "Log", "",
                                     "2"};
    const long rssBefore = PeakRssKiB();
    std::ostringstream errors;
    for (auto _ : state) {
        if (tarvik::RunCommandLineExport(switches, errors) != 0) {
            state.SkipWithError(errors.str().c_str());
            break;
        }
    }
    SetRecordCounters(state, records, rssBefore);
}
BENCHMARK(BM_CommandLineExport)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
