// Writing and reading the operation document of a large import.
#include <benchmark/benchmark.h>

#include "core/DayTime.h"
#include "core/EnrollOperation.h"

namespace {

// Builds a sample operation: member ids cycle through 5,000 values from 1000, in and out
// alternate, each 2,000 movements start a new day, and times run from 7:00 to 18:59. For example,
// i = 4001 gives id 5001, mode 1, day two after the first, and 12:41.
tarvik::TEnrollOperation MakeOperation(int64_t movements)
{
    tarvik::TEnrollOperation op(1);
    op.ReserveMovements(static_cast<std::size_t>(movements));
    const double firstDay = tarvik::EncodeDate(2024, 1, 1);
    for (int64_t i = 0; i < movements; ++i)
        op.AddMovement(static_cast<int32_t>(1000 + i % 5000), static_cast<int32_t>(i % 2),
                       firstDay + static_cast<double>(i / 2000), tarvik::EncodeTime(7 + i % 12, i % 60, 0));
    return op;
}

void BM_WriteOperationDocument(benchmark::State& state)
{
    const auto op = MakeOperation(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The document is built anew in each timed iteration; `op` stays unchanged, so `bytes` is
        // the same after every run.
        std::string text = op.AsJSonStr();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteOperationDocument)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_ReadOperationDocument(benchmark::State& state)
{
    // The text is made once, outside the timed loop, and each iteration parses it into a fresh
    // operation.
    const std::string text = MakeOperation(state.range(0)).AsJSonStr();
    for (auto _ : state) {
        tarvik::TEnrollOperation op(0);
        benchmark::DoNotOptimize(op.FromJSonStr(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadOperationDocument)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
