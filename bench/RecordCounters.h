#pragma once

#include <benchmark/benchmark.h>

#include "SimProcess.h"

namespace tarvik::bench {

// The counters that the record benchmarks report: records per second of the timed runs, the
// process's peak memory, and how much it grew from `rssBefore` (KiB, taken before the runs).
inline void SetRecordCounters(benchmark::State& state, long records, long rssBefore)
{
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MiB"] = static_cast<double>(PeakRssKiB()) / 1024.0;
    state.counters["rss_growth_MiB"] = static_cast<double>(PeakRssKiB() - rssBefore) / 1024.0;
}

} // namespace tarvik::bench
