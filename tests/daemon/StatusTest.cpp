// The run history that the service's runs write, and `tarvik-service status`, which shows it with
// the services' states and the push terminals' last calls.
#include <regex>

#include "ServiceTestSupport.h"
#include "env/RunHistory.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

// Marks the push device `id` as heard `ago`, as the receiver's touch of its mark does.
void Heard(const fs::path& pushFolder, int32_t id, std::chrono::seconds ago)
{
    // The mark's modification time is what counts as the last call, so the empty file is written
    // first and then its time is set back by `ago`.
    fs::create_directories(pushFolder);
    const fs::path seen = pushFolder / (std::to_string(id) + ".seen");
    WriteFile(seen, "");
    fs::last_write_time(seen, fs::file_time_type::clock::now() - ago);
}

// Two terminals: one answers with 12 records and one stays silent. Three push devices are made
// inactive so the run tries only the two terminals, and the history holds just their two entries.
TEST_F(ServiceProgramTest, TheAutomaticRunWritesItsHistoryAndStatusShowsIt)
{
    AddTerminal("Gate A", Answering(12));
    AddTerminal("Gate B", Silent());
    for (const char* name : {"Yard", "Dock", "Roof"}) {
        AddPushDevice(name, std::string("SERIAL-") + name);
        devices[devices.Count() - 1].DeviceActive = false;
    }
    WriteDevices();
    // Automatic import is switched on at midnight, so the simulated day includes an automatic run.
    WriteSettings("setAutoImport=1\n_ImportTime=00:00:00\n");

    RunTheDay();

    const auto history = ReadRunHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].Trigger, kTriggerAutomatic);
    // Both entries share the one time of their run, which is the time that status reports for it.
    EXPECT_EQ(history[0].Time, history[1].Time);
    EXPECT_EQ(history[0].Device, "Gate A");
    EXPECT_EQ(history[0].Result, TRunResult::Imported);
    EXPECT_EQ(history[0].Records, 12);
    // Device 1's single operation file is the path the history names for Gate A.
    ASSERT_EQ(OperationFiles(1).size(), 1u);
    EXPECT_EQ(history[0].File, OperationFiles(1)[0].string());
    EXPECT_EQ(history[0].Error, "");
    EXPECT_EQ(history[1].Device, "Gate B");
    EXPECT_EQ(history[1].Result, TRunResult::NotConnected);
    EXPECT_FALSE(history[1].Error.empty());

    // Yard heard 10 s ago, Dock 10 minutes ago, Roof never.
    Heard(pushFolder(), 3, std::chrono::seconds(10));
    Heard(pushFolder(), 4, std::chrono::minutes(10));
    std::string output;
    std::string errors;
    ASSERT_EQ(Run({"status"}, &output, &errors), 0) << errors;
    const std::string run = history[0].Time;
    // Lines that end in ": " are only prefixes, because the state and the next time vary. The push
    // devices are numbered 3 to 5, after the two terminals.
    const std::string expected[] = {
        "Import service Tarvik: ",
        "Receiver Tarvik-push: ",
        "Next automatic import: ",
        "Last automatic import: " + run + ", 1 of 2 devices failed\n",
        "  Gate A: imported, 12 records into " + history[0].File + "\n",
        "  Gate B: not-connected: " + history[1].Error + "\n",
        "Push device 5 (Roof): never heard\n",
    };
    for (const std::string& line : expected)
        EXPECT_TRUE(Contains(output, line)) << line << "\nin:\n" << output;
    // Start-up time of the program allowed for.
    EXPECT_TRUE(std::regex_search(output, std::regex("\nPush device 3 \\(Yard\\): last heard 1[0-9] s ago\n")))
        << output;
    EXPECT_TRUE(Contains(output, "\nPush device 4 (Dock): last heard 10 min ago\n")) << output;
}

TEST_F(ServiceProgramTest, StatusBeforeAnyRunSaysSoAndHowToBegin)
{
    // With automatic import off and no devices, status still succeeds and says what is missing.
    WriteSettings("setAutoImport=0\n");
    std::string output;
    std::string errors;
    ASSERT_EQ(Run({"status"}, &output, &errors), 0) << errors;
    EXPECT_TRUE(Contains(output, "Next automatic import: off\n")) << output;
    EXPECT_TRUE(Contains(output, "Last automatic import: none yet\n")) << output;
    EXPECT_TRUE(Contains(output, "No devices are defined yet")) << output;
}

TEST_F(ServiceProgramTest, AnImportByHandIsInTheHistoryButNotTheLastAutomaticRun)
{
    AddTerminal("Gate A", Answering(5));
    WriteDevices();
    WriteSettings();
    ASSERT_EQ(Run({"import-now"}), 0);
    const auto history = ReadRunHistory();
    ASSERT_EQ(history.size(), 1u);
    // A run started with import-now is written with the by-hand trigger, and status's last
    // automatic import ignores it.
    EXPECT_EQ(history[0].Trigger, kTriggerByHand);
    EXPECT_EQ(history[0].Result, TRunResult::Imported);
    std::string output;
    ASSERT_EQ(Run({"status"}, &output), 0);
    EXPECT_TRUE(Contains(output, "Last automatic import: none yet\n")) << output;
}

} // namespace
} // namespace tarvik::test
