// Packing and unpacking an operation file of 1,000,000 movements, and how much of that time is
// spent outside zlib's own compression and decompression.
//   bench_env [FOLDER]   the files are written into FOLDER (default: the system's temporary folder)
#include <zlib.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "../ZlibAlone.h"
#include "core/EnrollDevice.h"
#include "env/CodePage.h"
#include "env/OperationFile.h"
#include "env/PackedFile.h"
#include "env/Settings.h"
#include "env/TextLines.h"
#include "sys/DurableFile.h"

namespace {

using tarvik::bench::DeflateOnly;

constexpr int kMovements = 1'000'000;
constexpr int kRounds = 3;

struct Timing {
    double wall = 1e300; // seconds
    double cpu = 1e300;  // seconds of this thread's processor time: steady on a busy machine
    double all = 1e300;  // seconds of processor time of all the process's threads
};

double Seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The fastest of a few rounds, each after an untimed `prepare`.
Timing Fastest(
    const std::function<void()>& work, const std::function<void()>& prepare = [] {})
{
    Timing best;
    for (int round = 0; round < kRounds; ++round) {
        prepare();
        const double wall = Seconds(CLOCK_MONOTONIC);
        const double cpu = Seconds(CLOCK_THREAD_CPUTIME_ID);
        const double all = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        work();
        best.all = std::min(best.all, Seconds(CLOCK_PROCESS_CPUTIME_ID) - all);
        best.cpu = std::min(best.cpu, Seconds(CLOCK_THREAD_CPUTIME_ID) - cpu);
        best.wall = std::min(best.wall, Seconds(CLOCK_MONOTONIC) - wall);
    }
    return best;
}

// The device of the benchmark's operation file, its operation filled.
void Fill(tarvik::TEnrollDevice& device)
{
    device.DeviceName = "البوابة الرئيسية";
    tarvik::TEnrollOperation& operation = device.EnrollOperation;
    operation.DeviceName = device.DeviceName;
    operation.OperHostName = "att-server";
    operation.ReserveMovements(kMovements);
    for (int i = 0; i < kMovements; ++i)
        operation.AddMovement(1000 + i % 800, i % 2, 45413 + i / 5000, (i % 86400) / 86400.0);
    operation.OperTotalEnrolls = kMovements;
}

void InflateOnly(const std::string& stream, std::string& out)
{
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
}

void Row(const char* what, Timing total, Timing zlib)
{
    std::printf("%-44s wall %7.1f ms  cpu %7.1f ms (all threads %7.1f ms)  zlib cpu %7.1f ms  outside zlib %5.1f%%\n",
                what, total.wall * 1e3, total.cpu * 1e3, total.all * 1e3, zlib.cpu * 1e3,
                100.0 * (total.all - zlib.cpu) / total.all);
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
    const std::string file = (folder / "bench_env_D7.edf").string();
    tarvik::TEnrollDevice device(7);
    Fill(device);
    const std::string document = device.EnrollOperation.AsJSonStr();
    const std::string payload = tarvik::EncodeText(tarvik::WithCrLfLines(document));
    const std::string stream = DeflateOnly(payload);
    std::printf("document %zu bytes, %d movements; packed file %zu bytes\n", document.size(), kMovements,
                stream.size() + 26);

    const Timing deflateOnly = Fastest([&] { DeflateOnly(payload); });
    std::string inflated(payload.size(), '\0');
    Timing inflateTwice = Fastest([&] { InflateOnly(stream, inflated); });
    inflateTwice.cpu *= 2;
    inflateTwice.all *= 2;

    // As an operation file is saved: the fresh document is handed over.
    std::string handedOver;
    Row("pack in memory (PackText)",
        Fastest([&] { tarvik::PackText(std::move(handedOver)); },
                [&] {
                    handedOver.reserve(document.size() + 2);
                    handedOver.assign(document);
                }),
        deflateOnly);
    Row("pack to a file (WritePackedText)", Fastest([&] { tarvik::WritePackedText(file, document); }), deflateOnly);
    // An operation saved with its whole text in memory, then packed at once.
    const tarvik::TEnrollOperation& operation = device.EnrollOperation;
    Row("save with the whole text (AsJSonStr, PackText)", Fastest([&] {
            tarvik::sys::WriteDurably(file, tarvik::PackText(operation.AsJSonStr()), tarvik::sys::kSharedFile);
        }),
        deflateOnly);
    // Made, converted and packed in pieces, the text on a second thread.
    tarvik::ImportedDataDir = folder.string();
    Row("stream an operation file (SaveOperationFile)", Fastest([&] {
            std::string name;
            tarvik::SaveOperationFile(device, name);
            std::filesystem::remove(name);
        }),
        deflateOnly);
    std::string text;
    // The reader inflates twice: once to check the stream and learn its size, once to keep it.
    Row("unpack a file (ReadPackedText)", Fastest([&] { tarvik::ReadPackedText(file, text); }), inflateTwice);
    std::printf("round trip %s\n", text == document + "\r\n" ? "intact" : "CHANGED");
    std::filesystem::remove(file);
    return text == document + "\r\n" ? 0 : 1;
}
