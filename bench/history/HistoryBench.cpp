// Listing the folder of imported data: 5,000 operation files of 2,000 records each (50 terminals,
// 100 daily imports each, the newest 30 days of them in the chart's period), read cold (an empty
// cache) and warm (the cache of the first listing), and the chart's pass over the same list: from
// the headers (a day per import) and from the records (as when imports span days).
//   bench_history [FOLDER]   FOLDER keeps the files between runs (default: a temporary folder,
//                            generated and removed in the run)
#include <time.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/DayTime.h"
#include "core/EnrollOperation.h"
#include "env/OperationFile.h"
#include "env/PackedFile.h"
#include "history/DailyPunches.h"
#include "history/OperationList.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDevices = 50;
constexpr int kImportsPerDevice = 100;
constexpr int kRecords = 2000;

double Seconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One file per terminal and day, each a day of punches, as daily imports leave them.
void Generate(const fs::path& folder, int32_t today)
{
    for (int device = 1; device <= kDevices; ++device) {
        for (int back = 0; back < kImportsPerDevice; ++back) {
            const double day = today - back;
            tarvik::TEnrollOperation op(device);
            op.DeviceName = "جهاز " + std::to_string(device);
            op.OperId = device * 1000 + back;
            op.OperDate = day;
            op.OperTime = 0.5;
            op.OperTotalEnrolls = kRecords;
            op.ReserveMovements(kRecords);
            for (int i = 0; i < kRecords; ++i)
                op.AddMovement(1000 + i / 2, i % 2, day, (6 * 60 + i % 600) / 1440.0);
            op.OperFirstMoveDate = op.OperLastMoveDate = day;
            op.OperFirstMoveTime = 6 / 24.0;
            op.OperLastMoveTime = (6 * 60 + 599) / 1440.0;
            std::ofstream(tarvik::OperationFileName(folder.string(), device, day + 0.5), std::ios::binary)
                << tarvik::PackText(op.AsJSonStr());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const auto today = static_cast<int32_t>(std::floor(tarvik::Now()));
    const bool temporary = argc < 2;
    const fs::path folder =
        temporary ? fs::temp_directory_path() / ("bench_history_" + std::to_string(::getpid())) : fs::path(argv[1]);
    fs::create_directories(folder);
    std::size_t present = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++present;
    if (present < static_cast<std::size_t>(kDevices * kImportsPerDevice)) {
        const double start = Seconds();
        Generate(folder, today);
        std::printf("generated %d files of %d records in %.1f s\n", kDevices * kImportsPerDevice, kRecords,
                    Seconds() - start);
    }

    tarvik::TOperationCache cache;
    double start = Seconds();
    auto cold = tarvik::ListOperations(folder.string(), cache);
    std::printf("list cold (empty cache): %zu operations in %.3f s\n", cold.size(), Seconds() - start);
    start = Seconds();
    auto warm = tarvik::ListOperations(folder.string(), cache);
    std::printf("list warm (cache of the first listing): %zu operations in %.3f s\n", warm.size(), Seconds() - start);
    start = Seconds();
    tarvik::LearnDays(folder.string(), warm, today - 29, cache);
    const auto punches = tarvik::PunchesPerDay(warm, today);
    std::printf("chart of 30 days from the headers: %zu terminals in %.3f s\n", punches.Devices.size(),
                Seconds() - start);

    // Imports that span days: the chart reads the records of every operation of its period.
    for (tarvik::TOperationSummary& op : warm)
        op.DaysKnown = false;
    start = Seconds();
    tarvik::LearnDays(folder.string(), warm, today - 29, cache);
    std::printf("chart of 30 days from the records: %zu operations read whole in %.3f s\n",
                static_cast<std::size_t>(kDevices * 30), Seconds() - start);

    if (temporary)
        fs::remove_all(folder);
    return 0;
}
