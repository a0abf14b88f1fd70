/*
 * Implements the fixture that runs the service program on a temporary program folder. The
 * constructor sets short connect and answer deadlines and creates the folders, then writes default
 * settings. AddTerminal starts a simulated terminal, adds a network device for it to `devices`,
 * and records its requests in a TerminalWatch. That watch is shared with a log callback, which
 * also tracks how many transfers overlap. WriteDevices must come after the devices are added, and
 * before Start, Run or RunTheDay, for the program to see them. RunHere calls the program's entry
 * point in this process instead of starting a child.
 */
#include "ServiceTestSupport.h"

#include <algorithm>
#include <csignal>
#include <sstream>

#include "ServiceProgram.h"
#include "env/DevicesFile.h"
#include "env/PackedFile.h"
#include "env/ProgramFolder.h"

namespace tarvik::test {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

sim::TerminalSimOptions Answering(std::size_t records)
{
    sim::TerminalSimOptions o;
    o.generatedRecords = records;
    return o;
}

sim::TerminalSimOptions Silent()
{
    sim::TerminalSimOptions o;
    o.fault = sim::Fault::kSilent;
    return o;
}

// Deadlines short enough that a silent terminal is given up soon, long enough for loopback under
// sanitizers.
ServiceProgramTest::ServiceProgramTest()
    : FConnect("TARVIK_CONNECT_TIMEOUT_MS", "1500"), FAnswer("TARVIK_ANSWER_TIMEOUT_MS", "5000")
{
    // The folders must exist before WriteSettings writes into the program folder.
    fs::create_directories(programFolder());
    fs::create_directories(outputFolder());
    WriteSettings();
}

// For example, WriteSettings("setAutoImport=1\n") puts setAutoImport=1 above the default
// setAutoImport=0, so 1 is used. Each call replaces the whole file.
void ServiceProgramTest::WriteSettings(const std::string& more)
{
    // The first of two equal keys counts: `more` overrides what follows.
    WriteFile(settingsFile(), "[Public]\n" + more + "setImportedDataDir=" + outputFolder().string() +
                                  "\nsetAutoImport=0\n_RetryDelaySecs=0\n");
}

sim::TerminalSim& ServiceProgramTest::AddTerminal(const std::string& name, sim::TerminalSimOptions options)
{
    // Each watch is held by unique_ptr, so the reference captured below stays valid when FWatches
    // grows.
    FWatches.push_back(std::make_unique<TerminalWatch>());
    TerminalWatch& watch = *FWatches.back();
    const int32_t id = devices.getNewId();
    const fs::path output = outputFolder();
    // Each request line is handled under the watch's lock, and `changed` is notified at the end so
    // that waiters check again.
    options.log = [this, &watch, id, output](const std::string& line) {
        const std::lock_guard lock(watch.lock);
        watch.requests.push_back(line);
        if (line.find("DATA_REQUEST") != std::string::npos) {
            // The compare-exchange loop raises FMostInTransfer to `now` unless a higher value is
            // already stored; a failed exchange reloads `most`. For example, with one terminal in
            // transfer and a second one asking, now is 2 and most is 1, so 2 is stored.
            const int now = ++FInTransfer;
            int most = FMostInTransfer;
            while (now > most && !FMostInTransfer.compare_exchange_weak(most, now)) {
            }
        }
        // A goodbye only counts down when this terminal asked for data earlier. A terminal that
        // leaves without a transfer therefore never lowers the count.
        if (line.find(" EXIT ") != std::string::npos &&
            std::any_of(watch.requests.begin(), watch.requests.end(),
                        [](const std::string& r) { return r.find("DATA_REQUEST") != std::string::npos; })) {
            --FInTransfer;
        }
        // A clear counts toward clearsBeforeFile when no "D<id>_" file exists yet in the output
        // folder. With the error_code overload, a missing folder yields no entries instead of
        // throwing.
        if (line.find("CLEAR_ATTLOG") != std::string::npos) {
            ++watch.clears;
            bool saved = false;
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(output, error))
                saved = saved || entry.path().filename().string().rfind("D" + std::to_string(id) + "_", 0) == 0;
            if (!saved)
                ++watch.clearsBeforeFile;
        }
        watch.changed.notify_all();
    };
    FSims.push_back(std::make_unique<sim::TerminalSim>(std::move(options)));
    // Emptied after a successful import.
    devices.AddDevice(id, "", name, "", "", "", edtFingerPrint, 0, 0, true, false, 1, edcEtherNet, "", 0, "127.0.0.1",
                      FSims.back()->Port(), "");
    return *FSims.back();
}

void ServiceProgramTest::AddPushDevice(const std::string& name, const std::string& serial)
{
    // A push device has no address or port; the receiver knows it only by the serial set on the
    // returned entry.
    const int32_t id = devices.getNewId();
    TEnrollDevice& device =
        devices.AddDevice(id, "", name, "", "", "", edtFingerPrint, 0, 0, true, false, 1, edcPush, "", 0, "", 0, "");
    device.DeviceSerialNo = serial;
}

void ServiceProgramTest::RunTheDay()
{
    constexpr std::chrono::seconds kBound{120};
    const auto service = Start({"run"});
    // On failure, ASSERT_TRUE returns from this function early, and the child is left to its
    // destructor.
    ASSERT_TRUE(service->WaitForErrorLine(
        [](const std::string& line) { return line == "<6>The day's import has ended"; }, kBound))
        << service->Errors();
    service->Signal(SIGTERM);
    EXPECT_EQ(service->Wait(kBound), 0) << service->Errors();
}

void ServiceProgramTest::WriteDevices()
{
    // The devices must be written where the program looks for them; otherwise the service would
    // read another list.
    ASSERT_EQ(devicesFile().string(), GetDevicesFilePath());
    WriteDevicesFile(devices);
}

std::unique_ptr<ChildProcess> ServiceProgramTest::Start(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{TARVIK_SERVICE_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ChildProcess>(argv);
}

std::unique_ptr<ChildProcess> ServiceProgramTest::StartReceiver(int& port)
{
    // Settings written earlier are replaced, not added to.
    WriteSettings("_PushAddress=127.0.0.1\n");
    // Port 0 lets the system pick a port. The real one is read from the "Receiving" line, which
    // `line` still holds when the wait ends.
    auto receiver = Start({"receive", "--port", "0"});
    const std::string listening = "<6>Receiving pushed records on 127.0.0.1 port ";
    std::string line;
    if (!receiver->WaitForErrorLine(
            [&](const std::string& l) {
                line = l;
                return l.rfind(listening, 0) == 0;
            })) {
        // An exception is used here because the function returns a value and cannot use ASSERT.
        throw std::runtime_error("the receiver did not start: " + receiver->Errors());
    }
    // stoi reads the leading digits after the prefix: "...port 40123" gives 40123.
    port = std::stoi(line.substr(listening.size()));
    return receiver;
}

int ServiceProgramTest::Run(const std::vector<std::string>& args, std::string* output, std::string* errors)
{
    const auto child = Start(args);
    const int status = child->Wait();
    if (output)
        *output = child->Output();
    if (errors)
        *errors = child->Errors();
    return status;
}

int ServiceProgramTest::RunHere(const std::vector<std::string>& args, std::string* output, std::string* errors)
{
    std::ostringstream out;
    std::ostringstream err;
    // The same entry point as the child process runs, with string streams in place of stdout and
    // stderr.
    const int status = daemon::ServiceMain(args, out, err);
    if (output)
        *output = out.str();
    if (errors)
        *errors = err.str();
    return status;
}

std::vector<fs::path> ServiceProgramTest::OperationFiles(int32_t id) const
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(outputFolder())) {
        // The underscore keeps id 1 from matching "D12_..." files.
        if (entry.path().filename().string().rfind("D" + std::to_string(id) + "_", 0) == 0)
            files.push_back(entry.path());
    }
    return files;
}

TEnrollOperation ServiceProgramTest::ReadOperation(const fs::path& file) const
{
    std::string text;
    // With EXPECT, a failed read still returns an operation, built with 0 and left empty.
    EXPECT_TRUE(ReadPackedText(file.string(), text)) << file;
    TEnrollOperation operation(0);
    EXPECT_TRUE(operation.FromJSonStr(text)) << file;
    return operation;
}

void ServiceProgramTest::ReadDevices(TEnrollDevicesList& list) const
{
    std::string text;
    ASSERT_TRUE(ReadPackedText(devicesFile().string(), text));
    ASSERT_TRUE(list.LoadFromJson(text));
}

} // namespace tarvik::test
