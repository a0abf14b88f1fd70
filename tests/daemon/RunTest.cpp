#include <csignal>

#include "ServiceTestSupport.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kBound{60};

TEST_F(ServiceProgramTest, RunClearsAnImportingFlagThatNoRunHolds)
{
    WriteSettings("set_IsImporting=1\n");
    const auto service = Start({"run"});
    EXPECT_TRUE(service->WaitForErrorLine([](const std::string& line) { return line == "<6>Started"; }, kBound))
        << service->Errors();
    service->Signal(SIGTERM);
    EXPECT_EQ(service->Wait(kBound), 0) << service->Errors();
    EXPECT_TRUE(Contains(service->Errors(), "<4>set_IsImporting was left at 1")) << service->Errors();
    EXPECT_TRUE(Contains(SettingsText(), "set_IsImporting=0")) << SettingsText();
}

TEST_F(ServiceProgramTest, RunImportsADayThatWasMissedSoonAfterItStarts)
{
    auto& terminal = AddTerminal("Gate A", Answering(12));
    AddTerminal("Gate B", Silent());
    WriteDevices();
    // The import time has passed today, and the last import was long ago.
    WriteSettings("setAutoImport=1\n_ImportTime=00:00:00\n");

    const auto service = Start({"run"});
    EXPECT_TRUE(service->WaitForErrorLine(
        [](const std::string& line) { return line == "<6>The day's import has ended"; }, std::chrono::seconds(120)))
        << service->Errors();
    service->Signal(SIGTERM);
    EXPECT_EQ(service->Wait(kBound), 0) << service->Errors();

    const std::string& journal = service->Errors();
    EXPECT_TRUE(Contains(journal, "<6>Gate A: Import_done")) << journal;
    EXPECT_TRUE(Contains(journal, "<6>Gate A: imported 12 records into ")) << journal;
    EXPECT_TRUE(Contains(journal, "<3>Gate B: FAILED: the terminal did not answer (3 tries)")) << journal;
    EXPECT_EQ(terminal.RecordCount(), 0u);
    EXPECT_EQ(OperationFiles(1).size(), 1u);
    const std::string settings = SettingsText();
    EXPECT_TRUE(Contains(settings, "set_IsImporting=0")) << settings;
    EXPECT_FALSE(Contains(settings, "_LastImportDate=\n")) << settings;
    EXPECT_TRUE(Contains(settings, "_LastImportDate=")) << settings;
}

TEST_F(ServiceProgramTest, RunImportsNothingWithTheAutomaticImportOff)
{
    AddTerminal("Gate A", Answering(12));
    WriteDevices();
    WriteSettings("setAutoImport=0\n_ImportTime=00:00:00\n");
    const auto service = Start({"run"});
    EXPECT_TRUE(service->WaitForErrorLine(
        [](const std::string& line) { return line == "<6>The automatic import is off"; }, kBound));
    service->Signal(SIGTERM);
    EXPECT_EQ(service->Wait(kBound), 0) << service->Errors();
    EXPECT_TRUE(Watch(0).requests.empty());
}

} // namespace
} // namespace tarvik::test
