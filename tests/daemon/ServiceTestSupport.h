#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ProgramFolderFixture.h"
#include "PushingTerminal.h"
#include "TempFiles.h"
#include "TerminalSim.h"
#include "core/EnrollDevicesList.h"
#include "core/EnrollOperation.h"

namespace tarvik::test {

// What a simulated terminal was asked, as its request log tells it.
struct TerminalWatch {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> requests;
    int clears = 0;
    int clearsBeforeFile = 0; // clears that came while the output folder held no file of the device
};

// A program folder of its own (the common application data folder is a temporary folder), an
// output folder, simulated terminals on loopback and the devices that reach them; the program
// tarvik-service run as a child process on them.
class ServiceProgramTest : public ::testing::Test {
protected:
    ServiceProgramTest();

    std::filesystem::path programFolder() const { return FFolder.programFolder(); }
    std::filesystem::path outputFolder() const { return FFolder.common() / "out"; }
    std::filesystem::path settingsFile() const { return FFolder.settingsFile(); }
    std::filesystem::path devicesFile() const { return FFolder.devicesFile(); }

    // The settings file: the output folder, automatic import off, retries at once, and `more` lines.
    void WriteSettings(const std::string& more = "");
    std::string SettingsText() const { return ReadFile(settingsFile()); }

    // A simulated terminal and an active network device on it, numbered from 1 in order; its
    // requests are watched.
    sim::TerminalSim& AddTerminal(const std::string& name, sim::TerminalSimOptions options);
    TerminalWatch& Watch(std::size_t terminal) { return *FWatches[terminal]; }
    TerminalWatch& LastWatch() { return *FWatches.back(); }
    // The most terminals that were between their dataset request and their goodbye at once.
    int MostInTransfer() const { return FMostInTransfer; }
    // A device whose terminal sends its own records, known by `serial`; numbered like the others.
    void AddPushDevice(const std::string& name, const std::string& serial);
    void WriteDevices();

    std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& args);
    // "tarvik-service receive" on loopback, on a port the system picks (in `port`), once it listens.
    std::unique_ptr<ChildProcess> StartReceiver(int& port);
    // The receiver's folder of spools and command queues.
    std::filesystem::path pushFolder() const { return programFolder() / "Push"; }
    // "tarvik-service run" until it says the day's import has ended (the settings make it due), then
    // ended as systemd ends it.
    void RunTheDay();
    // Runs to its end (bounded); the exit status.
    int Run(const std::vector<std::string>& args, std::string* output = nullptr, std::string* errors = nullptr);
    // The same in this process, for what ends without a signal to wait for: help, bad usage, a
    // backfill.
    static int RunHere(const std::vector<std::string>& args, std::string* output = nullptr,
                       std::string* errors = nullptr);

    // The operation files of device `id` in the output folder.
    std::vector<std::filesystem::path> OperationFiles(int32_t id) const;
    TEnrollOperation ReadOperation(const std::filesystem::path& file) const;
    // The device list as the file holds it.
    void ReadDevices(TEnrollDevicesList& devices) const;

    TEnrollDevicesList devices;

private:
    ProgramFolderFixture FFolder;
    ScopedEnv FConnect;
    ScopedEnv FAnswer;
    std::vector<std::unique_ptr<TerminalWatch>> FWatches;
    std::atomic<int> FInTransfer{0};
    std::atomic<int> FMostInTransfer{0};
    std::vector<std::unique_ptr<sim::TerminalSim>> FSims;
};

bool Contains(const std::string& text, const std::string& part);

sim::TerminalSimOptions Answering(std::size_t records);
sim::TerminalSimOptions Silent();

} // namespace tarvik::test
