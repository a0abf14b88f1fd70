// Imports in a loop from simulated terminals, healthy ones and ones that misbehave, with the save
// step writing real operation files. Checks, for every import, that a healthy terminal's records
// are all in its operation file and that the terminal was emptied only then, that a faulty one
// keeps its records and leaves no file, and that no import outlasts its deadlines; and at the
// end, that the heap and the open file descriptors are back where they started.
#include <CLI/CLI.hpp>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ProgramFolderFixture.h"
#include "SimRecords.h"
#include "TerminalSim.h"
#include "core/EnrollDevice.h"
#include "core/LogStrings.h"
#include "device/AttendanceImport.h"
#include "device/SharedSdk.h"
#include "env/OperationFile.h"
#include "env/PackedFile.h"
#include "env/Settings.h"
#include "sdk/NetworkSdk.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace tarvik {
namespace {

// Short deadlines, so that faulty terminals cost little time; healthy ones on loopback meet them.
SdkTimeouts SoakTimeouts()
{
    SdkTimeouts t;
    t.connect = 250ms;
    t.answer = 250ms;
    t.transfer = 2000ms;
    return t;
}

// The longest an import may take: a connection tried over TCP and UDP, a whole transfer, and the
// answers of the requests around it.
Clock::duration ImportBound(const SdkTimeouts& t)
{
    return 2 * t.connect + t.transfer + 8 * t.answer;
}

struct SoakTerminal {
    std::string kind;
    bool healthy = false;
    std::unique_ptr<sim::TerminalSim> sim; // none for a refused connection
    uint16_t port = 0;
};

// A loopback port that nobody listens on, TCP or UDP, for as long as the soak runs.
uint16_t RefusingPort()
{
    sim::TerminalSimOptions options;
    const sim::TerminalSim closed(options);
    return closed.Port();
}

std::vector<SoakTerminal> StartTerminals()
{
    std::vector<SoakTerminal> terminals;
    const auto start = [&](const std::string& kind, bool healthy, sim::TerminalSimOptions options) {
        options.generatedRecords = healthy ? 0 : 20;
        options.slowDelay = 600ms;
        auto simulator = std::make_unique<sim::TerminalSim>(options);
        const uint16_t port = simulator->Port();
        terminals.push_back({kind, healthy, std::move(simulator), port});
    };
    sim::TerminalSimOptions chunked;
    start("healthy, chunked, 40-byte records", true, chunked);
    sim::TerminalSimOptions direct;
    direct.sendMode = sim::SendMode::kDirect;
    direct.recordLayout = protocol::RecordLayout::k16;
    start("healthy, direct, 16-byte records", true, direct);
    sim::TerminalSimOptions udp;
    udp.refuseTcp = true;
    start("healthy over UDP", true, udp);
    for (const char* fault : {"silent", "close-mid-transfer", "garbage", "wrong-reply-number", "absurd-size", "slow"}) {
        sim::TerminalSimOptions faulty;
        if (!sim::SelectFault(fault, faulty))
            throw std::logic_error(std::string("unknown fault ") + fault);
        start(fault, false, faulty);
    }
    terminals.push_back({"refused", false, nullptr, RefusingPort()});
    return terminals;
}

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

std::size_t OpenFiles()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

long ResidentKiB()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class Soak {
public:
    Soak(fs::path output, unsigned seed) : output_(std::move(output)), random_(seed) {}

    // Runs imports until `imports` are done or `duration` has passed, whichever comes first.
    void Run(long imports, Clock::duration duration)
    {
        auto terminals = StartTerminals();
        const auto end = Clock::now() + duration;
        for (long i = 0; i < imports && Clock::now() < end; ++i)
            ImportOnce(terminals[random_() % terminals.size()]);
    }

    long Imports() const { return imports_; }
    long HealthyImports() const { return healthy_; }
    long RecordsSaved() const { return recordsSaved_; }
    Clock::duration Longest() const { return longest_; }
    const std::vector<std::string>& Failures() const { return failures_; }

private:
    void ImportOnce(SoakTerminal& terminal)
    {
        ++imports_;
        TEnrollDevice device(1 + static_cast<int32_t>(imports_ % 50));
        device.DeviceName = terminal.kind;
        device.DeviceType = random_() % 2 ? edtFingerPrint : edtFingerPrintColored;
        device.DeviceEmptySetting = 1;
        device.DeviceConnSettings = {edcEtherNet, "", 0, "127.0.0.1", terminal.port, ""};

        std::vector<protocol::AttendanceRecord> punched;
        if (terminal.healthy) {
            const std::size_t count = 5 + random_() % 60;
            for (std::size_t i = 0; i < count; ++i) {
                punched.push_back(sim::GeneratedRecord(nextRecord_++));
                terminal.sim->Punch(punched.back());
            }
        }
        const std::size_t onTerminal = terminal.sim ? terminal.sim->RecordCount() : 0;
        const std::size_t filesBefore = FileCount();

        std::string saved;
        std::size_t onTerminalWhenSaved = 0;
        const TSaveImportedOperation save = [&](TEnrollDevice& d) {
            onTerminalWhenSaved = terminal.sim ? terminal.sim->RecordCount() : 0;
            StampOperation(d, true);
            SaveOperationFile(d, saved);
        };
        TLogStrings log;
        const auto started = Clock::now();
        bool imported = false;
        try {
            imported = ImportData(device, &log, {}, {}, 0, save).Imported();
        } catch (const std::exception& e) {
            Fail(terminal, std::string("the import threw: ") + e.what());
        }
        longest_ = std::max(longest_, Clock::now() - started);

        if (!terminal.healthy) {
            if (imported)
                Fail(terminal, "a faulty terminal's import succeeded");
            if (terminal.sim && terminal.sim->RecordCount() != onTerminal)
                Fail(terminal, "a faulty terminal lost records");
            if (FileCount() != filesBefore)
                Fail(terminal, "a failed import left an operation file");
            return;
        }
        ++healthy_;
        if (!imported)
            return Fail(terminal, "a healthy terminal's import failed");
        if (onTerminalWhenSaved != punched.size())
            Fail(terminal, "the terminal was emptied before the records were saved");
        if (terminal.sim->RecordCount() != 0)
            Fail(terminal, "the terminal was not emptied after saving");
        CheckOperationFile(terminal, saved, punched);
    }

    void CheckOperationFile(const SoakTerminal& terminal, const std::string& file,
                            const std::vector<protocol::AttendanceRecord>& punched)
    {
        std::string text;
        TEnrollOperation operation(0);
        if (!ReadPackedText(file, text) || !operation.FromJSonStr(text))
            return Fail(terminal, "the operation file does not read back: " + file);
        if (operation.Count() != punched.size())
            return Fail(terminal, "the operation file lacks records: " + file);
        for (std::size_t i = 0; i < punched.size(); ++i) {
            if (operation[i].EmpId != protocol::EnrollNumberAsInteger(punched[i]))
                return Fail(terminal, "the operation file holds other records: " + file);
        }
        if (operation.OperId <= lastOperationId_)
            Fail(terminal, "an operation number was given twice");
        lastOperationId_ = operation.OperId;
        recordsSaved_ += static_cast<long>(punched.size());
        fs::remove(file); // as a payroll system that picked it up would
    }

    std::size_t FileCount() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(output_), fs::directory_iterator()));
    }

    void Fail(const SoakTerminal& terminal, const std::string& what)
    {
        failures_.push_back("import " + std::to_string(imports_) + " (" + terminal.kind + "): " + what);
    }

    fs::path output_;
    std::mt19937 random_;
    std::size_t nextRecord_ = 0;
    long imports_ = 0, healthy_ = 0, recordsSaved_ = 0;
    int32_t lastOperationId_ = 0;
    Clock::duration longest_{};
    std::vector<std::string> failures_;
};

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace
} // namespace tarvik

int main(int argc, char** argv)
{
    using namespace tarvik;
    CLI::App app{"Imports in a loop from healthy and faulty simulated terminals"};
    long imports = 1'000'000'000;
    double seconds = 0;
    unsigned seed = std::random_device{}();
    app.add_option("--imports", imports, "how many imports at most")->check(CLI::PositiveNumber);
    app.add_option("--seconds", seconds, "how long at most (0: no time bound)")->check(CLI::NonNegativeNumber);
    app.add_option("--seed", seed, "seed of the random choices");
    CLI11_PARSE(app, argc, argv);
    if (seconds == 0 && imports == 1'000'000'000) {
        std::cerr << "give --imports or --seconds\n";
        return 2;
    }

    const test::ProgramFolderFixture programFolder;
    const fs::path output = programFolder.common() / "output";
    fs::create_directory(output);
    ImportedDataDir = output.string() + "/";
    const SdkTimeouts timeouts = SoakTimeouts();
    SetSharedSdkFactory([timeouts] { return CreateNetworkSdk(timeouts); });

    // A first round makes what lives as long as the process (the shared SDK object, the
    // settings file, caches), so that the measurement after it sees only what the loop leaves.
    Soak(output, seed).Run(20, std::chrono::hours(1));
    const std::size_t heapBefore = HeapInUse();
    const std::size_t filesBefore = OpenFiles();
    const long residentBefore = ResidentKiB();

    Soak soak(output, seed + 1);
    const auto started = Clock::now();
    soak.Run(imports, seconds > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))
                                  : Clock::duration::max() / 2);
    const auto took = Clock::now() - started;
    const std::size_t heapAfter = HeapInUse();
    const std::size_t filesAfter = OpenFiles();

    std::vector<std::string> failures = soak.Failures();
    // What the loop may still hold: a few allocations that a library keeps for reuse.
    constexpr std::size_t kHeapSlack = 64 * 1024;
    if (heapAfter > heapBefore + kHeapSlack)
        failures.push_back("the heap grew by " + std::to_string(heapAfter - heapBefore) + " bytes");
    if (filesAfter != filesBefore)
        failures.push_back("open files went from " + std::to_string(filesBefore) + " to " + std::to_string(filesAfter));
    if (soak.Longest() > ImportBound(timeouts))
        failures.push_back("an import took " + std::to_string(Ms(soak.Longest())) + " ms");

    std::printf("seed %u: %ld imports (%ld healthy, %ld records saved) in %.1f s; longest import %.0f ms "
                "(bound %.0f ms); heap in use %zu -> %zu bytes; open files %zu -> %zu; resident %ld -> %ld KiB\n",
                seed, soak.Imports(), soak.HealthyImports(), soak.RecordsSaved(), Ms(took) / 1000, Ms(soak.Longest()),
                Ms(ImportBound(timeouts)), heapBefore, heapAfter, filesBefore, filesAfter, residentBefore,
                ResidentKiB());
    for (const auto& failure : failures)
        std::printf("FAILED: %s\n", failure.c_str());
    return failures.empty() ? 0 : 1;
}
