// Imports whose records cannot be written: a full disk, an output folder that is gone or read-only,
// a settings file that another writer holds locked. Each ends in a clear error line, the
// terminal keeps its records, and no file already there is damaged.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "FileFaults.h"
#include "SimTestSupport.h"
#include "ProgramFolderFixture.h"
#include "SmallDisk.h"
#include "TempFiles.h"
#include "core/EnrollDevice.h"
#include "core/LogStrings.h"
#include "device/AttendanceImport.h"
#include "device/SharedSdk.h"
#include "env/OperationFile.h"
#include "env/PackedFile.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"
#include "sys/FileLock.h"
#include "sys/PathText.h"
#include "sys/SystemError.h"

namespace fs = std::filesystem;

namespace tarvik::test {
namespace {

class WriteFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        output_ = folder_.common() / "output";
        fs::create_directory(output_);
        ImportedDataDir = output_.string() + "/";
        SetSharedSdkFactory([] { return CreateNetworkSdk(GenerousTimeouts()); });
    }

    void TearDown() override
    {
        if (mounted_)
            UnmountSmallDisk(output_);
        SetSharedSdkFactory({});
    }

    // The output folder becomes a small file system of its own: empty when it did, else why not.
    std::string MountOutputDisk(const char* options)
    {
        std::string failure = MountSmallDisk(output_, options);
        mounted_ = failure.empty();
        return failure;
    }

    void FillDisk()
    {
        std::ofstream filler(output_ / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()))
            ;
    }

    struct Outcome {
        bool imported = false;
        std::string errorLine;
    };

    // Imports the simulated terminal's records with the save step of the import window: stamp,
    // then write the operation file.
    Outcome Import(sim::TerminalSim& terminal)
    {
        TEnrollDevice device(3);
        device.DeviceName = "Gate C";
        device.DeviceType = edtFingerPrint;
        device.DeviceEmptySetting = 1;
        device.DeviceConnSettings = {edcEtherNet, "", 0, "127.0.0.1", terminal.Port(), ""};
        TLogStrings log;
        Outcome outcome;
        const auto save = [](TEnrollDevice& d) {
            std::string written;
            StampOperation(d, true);
            SaveOperationFile(d, written);
        };
        outcome.imported = ImportData(device, &log, {}, {}, 0, save).Imported();
        for (std::size_t i = 0; i < log.Count(); ++i) {
            if (log[i].Log->LogType == eltError)
                outcome.errorLine = log[i].Text;
        }
        return outcome;
    }

    std::size_t OperationFiles() const
    {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(output_))
            count += entry.path().extension() == ".edf";
        return count;
    }

    ProgramFolderFixture folder_;
    fs::path output_;
    bool mounted_ = false;
};

TEST_F(WriteFaults, FullDiskKeepsTheTerminalsRecordsAndTheOldDeviceList)
{
    if (const std::string failure = MountOutputDisk("size=16k"); !failure.empty())
        GTEST_SKIP() << failure;
    const std::string devices = (output_ / "Devices.dev").string();
    ASSERT_TRUE(WritePackedText(devices, "{\"LastDeviceId\":0,\"Devices\":[]}"));
    FillDisk();

    sim::TerminalSim terminal(SimWith(30));
    const Outcome outcome = Import(terminal);
    EXPECT_FALSE(outcome.imported);
    EXPECT_EQ(terminal.RecordCount(), 30u);
    EXPECT_NE(outcome.errorLine.find(output_.string()), std::string::npos) << outcome.errorLine;
    EXPECT_NE(outcome.errorLine.find(std::strerror(ENOSPC)), std::string::npos) << outcome.errorLine;
    EXPECT_EQ(OperationFiles(), 0u);

    // A bigger device list does not fit: the old one stays whole.
    EXPECT_THROW(WritePackedText(devices, std::string(64 * 1024, '7')), sys::ESystemError);
    std::string text;
    ASSERT_TRUE(ReadPackedText(devices, text));
    EXPECT_EQ(text, "{\"LastDeviceId\":0,\"Devices\":[]}\r\n");
}

// The file is written as its text is made: a disk that fills up halfway through leaves neither the
// operation file nor its temporary file, and the terminal keeps every record.
TEST_F(WriteFaults, DiskFullHalfwayThroughALargeOperationFile)
{
    const auto importPastTheLimit = [&] {
        test::LimitFileSize(64 * 1024);
        sim::TerminalSim terminal(SimWith(50'000));
        const Outcome outcome = Import(terminal);
        const bool kept = !outcome.imported && terminal.RecordCount() == 50'000 && fs::is_empty(output_) &&
                          outcome.errorLine.find((output_ / "D3_").string()) != std::string::npos &&
                          outcome.errorLine.find(std::strerror(EFBIG)) != std::string::npos;
        std::exit(kept ? 0 : 1);
    };
    EXPECT_EXIT(importPastTheLimit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(WriteFaults, OutputFolderGoneOrReadOnly)
{
    sim::TerminalSim terminal(SimWith(12));
    fs::remove(output_);
    Outcome outcome = Import(terminal);
    EXPECT_FALSE(outcome.imported);
    EXPECT_EQ(terminal.RecordCount(), 12u);
    EXPECT_NE(outcome.errorLine.find(output_.string()), std::string::npos) << outcome.errorLine;

    fs::create_directory(output_);
    if (const std::string failure = MountOutputDisk("size=1m,ro"); !failure.empty())
        GTEST_SKIP() << "a read-only file system: " << failure;
    outcome = Import(terminal);
    EXPECT_FALSE(outcome.imported);
    EXPECT_EQ(terminal.RecordCount(), 12u);
    EXPECT_NE(outcome.errorLine.find(std::strerror(EROFS)), std::string::npos) << outcome.errorLine;
}

TEST_F(WriteFaults, OutputFolderThatCannotBeFlushedKeepsTheTerminalsRecords)
{
    sim::TerminalSim terminal(SimWith(9));
    Outcome outcome;
    {
        const test::FolderFlushFailure failure(EIO, output_);
        outcome = Import(terminal);
    }
    EXPECT_FALSE(outcome.imported);
    EXPECT_EQ(terminal.RecordCount(), 9u);
    EXPECT_NE(outcome.errorLine.find((output_ / "D3_").string()), std::string::npos) << outcome.errorLine;
    EXPECT_NE(outcome.errorLine.find(std::strerror(EIO)), std::string::npos) << outcome.errorLine;
    EXPECT_TRUE(fs::is_empty(output_));
}

TEST_F(WriteFaults, SettingsFileLockedByAnotherWriter)
{
    LastOperationId = 7;
    ASSERT_TRUE(SaveSettings(""));
    const std::string settings = GetSettingsFilePath();
    // Every writer of the settings file takes the lock of its lock file, as the background service
    // does while it writes.
    std::optional<sys::FileLock> held =
        sys::FileLock::Take(sys::PathOf(settings + ".lock"), sys::FileLock::Kind::Exclusive);

    sim::TerminalSim terminal(SimWith(8));
    const Outcome outcome = Import(terminal);
    EXPECT_FALSE(outcome.imported);
    EXPECT_EQ(terminal.RecordCount(), 8u);
    EXPECT_NE(outcome.errorLine.find("Unable to write to " + settings), std::string::npos) << outcome.errorLine;
    EXPECT_EQ(OperationFiles(), 0u);
    held.reset();

    // Once the lock is let go, the next import takes the next number and saves.
    const Outcome after = Import(terminal);
    EXPECT_TRUE(after.imported) << after.errorLine;
    EXPECT_EQ(terminal.RecordCount(), 0u);
    EXPECT_EQ(LastOperationId, 8);
}

} // namespace
} // namespace tarvik::test
