// Operation files as an import writes them: a device taken from the device list file, its
// terminal simulated over loopback, the file read back from a temporary folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SimTestSupport.h"
#include "ProgramFolderFixture.h"
#include "core/DayTime.h"
#include "core/EnrollDevicesList.h"
#include "core/LogStrings.h"
#include "device/AttendanceImport.h"
#include "device/SharedSdk.h"
#include "env/OperationFile.h"
#include "env/PackedFile.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"

namespace tarvik::test {
namespace {

constexpr const char* kGuid = "{5B0F1D3E-8C2A-4F6B-9E7D-1A2B3C4D5E6F}";

class ImportedOperationFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetProgramFolder(true);
        ImportedDataDir = folder_.common().string();
        SetSharedSdkFactory([] { return CreateNetworkSdk(GenerousTimeouts()); });
    }
    void TearDown() override { SetSharedSdkFactory({}); }

    // Writes a device list file holding one terminal at `port` and loads it again, as the window
    // program does at start.
    void LoadDeviceList(uint16_t port)
    {
        TEnrollDevicesList written;
        written.AddDevice(4, kGuid, "بوابة المخزن", "Store gate", "", "", edtFingerPrint, emtAuto, 0, true, false, 1,
                          edcEtherNet, "", 0, "127.0.0.1", port, "");
        const std::string file = (folder_.common() / "Devices.dev").string();
        ASSERT_TRUE(WritePackedText(file, written.GetJSonText()));
        std::string text;
        ASSERT_TRUE(ReadPackedText(file, text));
        ASSERT_TRUE(devices_.LoadFromJson(text));
        ASSERT_EQ(devices_.Count(), 1);
    }

    // Imports the device with the window's save step and reads back the file it wrote.
    TEnrollOperation ImportAndReadBack()
    {
        TEnrollDevice& device = devices_[0];
        TLogStrings log;
        std::string fileName;
        const auto save = [&](TEnrollDevice& d) {
            StampOperation(d, true);
            SaveOperationFile(d, fileName);
        };
        const bool imported = ImportData(device, &log, {}, {}, 0, save).Imported();
        EXPECT_TRUE(imported);
        TEnrollOperation read(-1);
        EXPECT_TRUE(ReadPackedText(fileName, text_)) << fileName;
        EXPECT_TRUE(read.FromJSonStr(text_));
        return read;
    }

    std::string text_; // of the last file read back
    ProgramFolderFixture folder_;
    TEnrollDevicesList devices_;
};

TEST_F(ImportedOperationFile, TheHeaderNamesTheDeviceOfTheDeviceList)
{
    sim::TerminalSim terminal(SimWith(6));
    LoadDeviceList(terminal.Port());
    // The list builds its devices with number 0, so the operation starts without the device's number.
    ASSERT_EQ(devices_[0].EnrollOperation.DeviceID, 0);

    const TEnrollOperation read = ImportAndReadBack();
    EXPECT_EQ(read.DeviceID, 4);
    EXPECT_EQ(read.DeviceName, "بوابة المخزن");
    EXPECT_EQ(read.DeviceGuid, kGuid);
    EXPECT_EQ(read.Count(), 6u);
    EXPECT_EQ(terminal.RecordCount(), 0u);
    // The device list document keeps its members: the device's GUID once, none from the operation.
    const std::string list = devices_.GetJSonText();
    EXPECT_EQ(list.find("\"DeviceGuid\""), list.rfind("\"DeviceGuid\"")) << list;
}

TEST_F(ImportedOperationFile, PunchesAtTheEdgesOfTheDayKeepTheirOwnTimes)
{
    sim::TerminalSim terminal(SimWith(0));
    for (const auto& punch :
         {Punch("1", {2024, 3, 5, 12, 0, 0}), Punch("2", {2024, 3, 4, 23, 59, 0}), Punch("3", {2024, 3, 5, 0, 0, 0}),
          Punch("4", {2024, 3, 6, 0, 0, 0}), Punch("5", {2024, 3, 5, 23, 59, 0})})
        ASSERT_TRUE(terminal.Punch(punch));
    LoadDeviceList(terminal.Port());

    const TEnrollOperation read = ImportAndReadBack();
    ASSERT_EQ(read.Count(), 5u);
    const TEnrollMovement& first = read[1]; // 4 March, 23:59
    const TEnrollMovement& last = read[3];  // 6 March, 00:00
    EXPECT_EQ(read.OperFirstMoveDate, first.MoveDate);
    EXPECT_EQ(read.OperFirstMoveTime, first.MoveTime);
    EXPECT_EQ(read.OperLastMoveDate, last.MoveDate);
    EXPECT_EQ(read.OperLastMoveTime, last.MoveTime);
    EXPECT_EQ(read.OperLastMoveTime, 0.0);
    EXPECT_EQ(DecodeDateTime(read.OperFirstMoveTime).minute, 59);
    EXPECT_NE(text_.find("\"OperFirstMoveTime\":0.999305555555556,"), std::string::npos);
}

} // namespace
} // namespace tarvik::test
