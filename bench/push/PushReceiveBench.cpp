// Terminals pushing their records at once to the receiver: each of state.range(0) terminals sends
// state.range(1) records in uploads of state.range(2), one upload after the other, as a terminal
// does; with state.range(3) 1 the terminals send each request at once (TCP_NODELAY), with 0 they
// let the system hold a request's body until its header is acknowledged, as some HTTP clients do. Every answer comes
// after the upload's records are flushed to disk. The receiver runs in this process and the terminals are threads of
// it, so the peak memory reported is the receiver's plus the terminals' small bodies. The spools are written in a
// folder under /tmp (or $TARVIK_BENCH_DIR): a folder on the disk that the receiver would use, not a memory file system.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <httplib.h>
#include <stdexcept>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "push/PushReceiver.h"

namespace {

using namespace tarvik::push;

long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class TempFolder {
public:
    TempFolder()
    {
        const char* base = std::getenv("TARVIK_BENCH_DIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarvik-push-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Upload `index` of a terminal: records with distinct PINs and times, as a terminal's log holds.
std::string UploadBody(long terminal, long first, long count)
{
    std::string body;
    body.reserve(static_cast<std::size_t>(count) * 48);
    char line[96];
    for (long i = first; i < first + count; ++i) {
        const long second = i % 86400;
        std::snprintf(line, sizeof line, "%ld\t2024-%02ld-%02ld %02ld:%02ld:%02ld\t%ld\t1\t0\t0\t0\n",
                      terminal * 100000 + i % 997, 1 + i / 86400 / 28 % 12, 1 + i / 86400 % 28, second / 3600,
                      second / 60 % 60, second % 60, i % 6);
        body += line;
    }
    return body;
}

void BM_PushReceive(benchmark::State& state)
{
    const long terminals = state.range(0), records = state.range(1), batch = state.range(2);
    const bool noDelay = state.range(3) != 0;
    double load[1] = {0};
    getloadavg(load, 1); // the machine's load beside the figures: the run shares it
    const long rssBefore = PeakRssKiB();
    std::vector<double> answerMs;
    long refused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TempFolder folder;
        PushReceiverSettings settings;
        settings.Address = "127.0.0.1";
        settings.Port = 0;
        settings.Folder = folder.Path() / "Push";
        std::vector<PushDevice> devices;
        for (long t = 0; t < terminals; ++t)
            devices.push_back({static_cast<int32_t>(t + 1), "BENCH" + std::to_string(t), ""});
        PushReceiver receiver(settings);
        receiver.SetDevices(devices);
        std::thread server([&] { receiver.Run(); });
        std::vector<std::vector<double>> times(static_cast<std::size_t>(terminals));
        std::atomic<long> failures{0};
        state.ResumeTiming();

        std::vector<std::thread> clients;
        for (long t = 0; t < terminals; ++t)
            clients.emplace_back([&, t] {
                httplib::Client client("127.0.0.1", receiver.Port());
                client.set_keep_alive(true);
                client.set_tcp_nodelay(noDelay);
                client.set_read_timeout(120);
                const std::string path = "/iclock/cdata?SN=BENCH" + std::to_string(t) + "&table=ATTLOG&Stamp=";
                auto& mine = times[static_cast<std::size_t>(t)];
                for (long first = 0; first < records; first += batch) {
                    const long count = std::min(batch, records - first);
                    const std::string body = UploadBody(t, first, count);
                    const auto start = std::chrono::steady_clock::now();
                    const auto answer = client.Post(path + std::to_string(first + count), body, "text/plain");
                    mine.push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                    if (!answer || answer->body != "OK: " + std::to_string(count))
                        ++failures;
                }
            });
        for (auto& c : clients)
            c.join();

        state.PauseTiming();
        receiver.Stop();
        server.join();
        for (auto& t : times)
            answerMs.insert(answerMs.end(), t.begin(), t.end());
        refused += failures;
        state.ResumeTiming();
    }
    std::sort(answerMs.begin(), answerMs.end());
    const auto at = [&](double q) {
        return answerMs[std::min(answerMs.size() - 1, static_cast<std::size_t>(q * answerMs.size()))];
    };
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(terminals * records), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = answerMs.back();
    state.counters["failed_uploads"] = static_cast<double>(refused);
    state.counters["peak_rss_MiB"] = static_cast<double>(PeakRssKiB()) / 1024.0;
    state.counters["rss_growth_MiB"] = static_cast<double>(PeakRssKiB() - rssBefore) / 1024.0;
    state.counters["load_1min"] = load[0];
}

} // namespace

BENCHMARK(BM_PushReceive)
    ->ArgsProduct({{20}, {50000}, {100}, {1, 0}})
    ->ArgNames({"terminals", "records", "batch", "nodelay"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
