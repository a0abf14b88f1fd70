// Reading a large attendance log from a terminal over loopback TCP into memory.
// The terminal is the simulator program in a process of its own, so the peak memory
// reported is the reading side's alone.
#include <benchmark/benchmark.h>

#include <string>

#include "../RecordCounters.h"
#include "../SimProcess.h"
#include "sdk/NetworkSdk.h"

namespace {

using tarvik::bench::PeakRssKiB;
using tarvik::bench::SetRecordCounters;
using tarvik::bench::SimProcess;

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
    SetRecordCounters(state, records, rssBefore);
}
BENCHMARK(BM_ReadLogOverTcp)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
