/*
 * Tests how operations are numbered, named and saved. StampOperation, when asked to, gives the
 * device's operation the number after the larger of LastOperationId in memory and setLastEmportId
 * in the settings file, starting again at 1 past the int32 maximum. It also gives the operation a
 * new GUID and writes the number to the file at once. OperationFileName builds a file name from
 * the folder, the device number and the minute, with an optional suffix. SaveOperationFile writes
 * the operation as a packed file without replacing an existing one. When its folder is missing or
 * cannot be flushed, it raises sys::ESystemError and leaves no file and the name unchanged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "EnvTestSupport.h"
#include "FileFaults.h"
#include "Platform.h"
#include "core/DayTime.h"
#include "env/IniFile.h"
#include "env/OperationFile.h"
#include "env/PackedFile.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"
#include "sys/PathText.h"
#include "sys/SystemError.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

class OperationFileTest : public testing::Test {
protected:
    // Members are built before this body runs, and fixture is declared before device, so the
    // program folder is set up before GetProgramFolder is called.
    OperationFileTest() : device(3)
    {
        device.DeviceName = "البوابة";
        device.DeviceGuid = "{0D7E4C1A-2B3F-4A5D-8E9F-A0B1C2D3E4F5}";
        device.EnrollOperation.AddMovement(17, 0, 45413, 0.375);
        GetProgramFolder(true);
    }
    std::optional<std::string> storedOperationId() const
    {
        // Reads the number from the settings file rather than from memory, to show that each stamp
        // stored it at once.
        return ReadIniFile((fixture.programFolder() / "Tarvik.ini").string()).Value("Public", "setLastEmportId");
    }

    test::ProgramFolderFixture fixture;
    TEnrollDevice device;
};

TEST_F(OperationFileTest, StampsGiveConsecutiveNumbersAndNewGuidsAtOnceInTheFile)
{
    const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
    StampOperation(device, true);
    const std::string firstGuid = device.EnrollOperation.OperGuid;
    EXPECT_EQ(device.EnrollOperation.OperId, 1);
    EXPECT_TRUE(std::regex_match(firstGuid, guid)) << firstGuid;
    EXPECT_EQ(storedOperationId(), "1");

    StampOperation(device, true);
    EXPECT_EQ(device.EnrollOperation.OperId, 2);
    EXPECT_TRUE(std::regex_match(device.EnrollOperation.OperGuid, guid));
    EXPECT_NE(device.EnrollOperation.OperGuid, firstGuid);
    EXPECT_EQ(storedOperationId(), "2");

    // With false, the stamp leaves both the number and the file as they were.
    StampOperation(device, false);
    EXPECT_EQ(device.EnrollOperation.OperId, 2);
    EXPECT_EQ(storedOperationId(), "2");
}

TEST_F(OperationFileTest, ANumberAnotherProcessHandedOutIsNotUsedAgain)
{
    // Memory says 5, but the file says 9, as if another process had stamped since. The larger
    // wins, so the next number is 10.
    LastOperationId = 5;
    UpdateIniFile((fixture.programFolder() / "Tarvik.ini").string(),
                  [](IniDocument& d) { d.SetValue("Public", "setLastEmportId", "9"); });
    StampOperation(device, true);
    EXPECT_EQ(device.EnrollOperation.OperId, 10);
    // And a higher number in memory wins over a lower one in the file.
    LastOperationId = 20;
    StampOperation(device, true);
    EXPECT_EQ(device.EnrollOperation.OperId, 21);
    EXPECT_EQ(storedOperationId(), "21");
}

TEST_F(OperationFileTest, AfterTheLargestNumberComesOne)
{
    struct Case {
        int32_t inMemory;
        const char* inFile;
        int32_t next;
    };
    // Rows one and two: the larger of the two values is 2147483647, which has no int32 successor,
    // so the next is 1. Row three: the larger is 2147483646, so the next is 2147483647. Row four:
    // numbers below one start again at 1.
    const Case cases[] = {
        {2'147'483'647, "0", 1},
        {0, "2147483647", 1},
        {2'147'483'646, "0", 2'147'483'647},
        {-5, "-5", 1},
    };
    for (const Case& c : cases) {
        LastOperationId = c.inMemory;
        UpdateIniFile((fixture.programFolder() / "Tarvik.ini").string(),
                      [&](IniDocument& d) { d.SetValue("Public", "setLastEmportId", c.inFile); });
        StampOperation(device, true);
        EXPECT_EQ(device.EnrollOperation.OperId, c.next) << c.inMemory << " " << c.inFile;
        EXPECT_EQ(storedOperationId(), std::to_string(c.next));
    }
    // And the count goes on from there.
    LastOperationId = 2'147'483'647;
    StampOperation(device, true);
    StampOperation(device, true);
    EXPECT_EQ(device.EnrollOperation.OperId, 2);
    EXPECT_EQ(storedOperationId(), "2");
}

TEST(OperationFileName, FolderDeviceAndMinute)
{
    // The time is 14:30:59.999, and the name keeps only the minute, 14-30, with no rounding up to
    // 14-31.
    const double when = EncodeDate(2024, 5, 7) + EncodeTime(14, 30, 59, 999);
    // A folder without a separator at its end gets the system's; its own "/" are the system's too.
    const char s = sys::kSeparator;
    const std::string folder = std::string{s} + "data" + s + "att" + s;
    EXPECT_EQ(OperationFileName("/data/att", 3, when), folder + "D3_2024-05-07_14-30.edf");
    EXPECT_EQ(OperationFileName("/data/att/", 3, when), folder + "D3_2024-05-07_14-30.edf");
    // A fourth argument of 2 adds the suffix _2 before the extension.
    EXPECT_EQ(OperationFileName("/data/att", 12, EncodeDate(2025, 1, 2) + EncodeTime(3, 4, 0), 2),
              folder + "D12_2025-01-02_03-04_2.edf");
    // An empty folder gives just a separator before the name.
    EXPECT_EQ(OperationFileName("", 1, EncodeDate(2025, 1, 2)), sys::kSeparator + std::string("D1_2025-01-02_00-00.edf"));
    // Only where backslash is a separator do forward slashes in the folder become backslashes.
    if (sys::IsSeparator('\\')) {
        EXPECT_EQ(OperationFileName("C:\\att\\", 3, when), "C:\\att\\D3_2024-05-07_14-30.edf");
        EXPECT_EQ(OperationFileName("C:/att", 3, when), "C:\\att\\D3_2024-05-07_14-30.edf");
    }
}

TEST_F(OperationFileTest, SavesTheOperationDocumentNeverReplacingAnotherFile)
{
    // Three saves within one minute; should the minute turn meanwhile, the round is repeated.
    std::vector<std::string> names;
    for (int round = 0; round < 3; ++round) {
        names.assign(3, "");
        for (auto& name : names)
            EXPECT_TRUE(SaveOperationFile(device, name));
        // The check strips the four characters of ".edf" from the first name and adds "_2.edf". If
        // the second name differs, the minute turned between saves, and the round is tried again.
        if (names[0].substr(0, names[0].size() - 4) + "_2.edf" == names[1])
            break;
    }
    // The operation names its device, which it was not built with.
    const TEnrollOperation& op = device.EnrollOperation;
    EXPECT_EQ(op.DeviceName, "البوابة");
    EXPECT_EQ(op.DeviceGuid, device.DeviceGuid);
    const std::string document = op.AsJSonStr();
    EXPECT_EQ(document.rfind("{\"DeviceId\":3,\"DeviceName\":\"البوابة\",\"DeviceGuid\":\"{0D7E4C1A-", 0), 0u)
        << document;
    const std::string base = names[0].substr(0, names[0].size() - 4);
    // (std::regex: GoogleTest's own on Windows knows no brackets)
    EXPECT_TRUE(std::regex_match(fs::path(names[0]).filename().string(),
                                 std::regex("D3_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}\\.edf")))
        << names[0];
    // The fixture's settings put the export folder at Imported inside the program folder.
    EXPECT_EQ(fs::path(names[0]).parent_path(), fixture.programFolder() / "Imported");
    EXPECT_EQ(names[1], base + "_2.edf");
    EXPECT_EQ(names[2], base + "_3.edf");
    for (const auto& name : names) {
        std::string text;
        EXPECT_TRUE(ReadPackedText(name, text)) << name;
        EXPECT_EQ(text, document + "\r\n");
        // Where Unix permissions apply, an operation file is readable by everyone, 0644.
        if (test::kUnixPermissions) {
            EXPECT_EQ(test::Permissions(name), 0644u);
        }
    }
}

// The file is written as its text is made, in pieces on two threads; its bytes are those of the
// whole document packed at once, the choice between the code page and UTF-8 included.
TEST_F(OperationFileTest, TheFileIsTheWholeDocumentPackedAtOnce)
{
    struct Case {
        const char* what;
        const char* codePage;
        const char* name;
        int movements;
    };
    // The code page comes from TARVIK_CODEPAGE for each case. The cases cover text the code page
    // can hold, text it cannot, a code page of two bytes a character, and UTF-8 itself. The
    // 150,000-movement case is large enough that the document is written in many pieces.
    const Case cases[] = {
        {"empty", "1256", "", 0},
        {"one movement", "1256", "Gate", 1},
        {"Arabic names", "1256", "البوابة الرئيسية", 3},
        {"a character outside the code page", "1256", "البوابة ✓", 3},
        {"Arabic in a code page without it", "1252", "البوابة", 3},
        {"a code page of two bytes a character", "932", "東門", 3},
        {"UTF-8 as the code page", "65001", "البوابة ✓", 3},
        {"large", "1256", "البوابة", 150'000},
    };
    for (const Case& c : cases) {
        test::ScopedEnv codePage("TARVIK_CODEPAGE", std::string(c.codePage));
        TEnrollDevice d(5);
        d.DeviceName = c.name;
        d.DeviceGuid = "{0D7E4C1A-2B3F-4A5D-8E9F-A0B1C2D3E4F5}";
        TEnrollOperation& op = d.EnrollOperation;
        op.OperHostName = "host \"a\"\\b";
        op.OperNote = "two\r\nlines";
        // Employee numbers cycle through 797 values and the direction alternates. The day value
        // rises by one every 5000 movements, and the time of day steps by 1/1440 of a day per
        // movement, wrapping daily.
        for (int i = 0; i < c.movements; ++i)
            op.AddMovement(1000 + i % 797, i % 2, 45413 + i / 5000, (i % 1440) / 1440.0);
        std::string name;
        ASSERT_TRUE(SaveOperationFile(d, name)) << c.what;
        const std::string file = test::ReadFile(name);
        const std::string whole = PackText(op.AsJSonStr());
        EXPECT_EQ(file.size(), whole.size()) << c.what;
        // The comparison goes through EXPECT_TRUE so a mismatch does not print two files that can
        // be megabytes long; the size check above shows the sizes instead.
        EXPECT_TRUE(file == whole) << c.what;
        // Each case removes its file so later cases do not find earlier files in the folder.
        fs::remove(name);
    }
}

TEST_F(OperationFileTest, AFolderThatCannotBeFlushedLeavesNoOperationFile)
{
    std::string name = "unchanged";
    {
        // While this object lives, flushing a folder fails with EIO. It is destroyed at the end of
        // the block, before the checks.
        const test::FolderFlushFailure failure(EIO);
        EXPECT_THROW(SaveOperationFile(device, name), sys::ESystemError);
    }
    EXPECT_EQ(name, "unchanged");
    // Neither the finished file nor any temporary file is left in the export folder.
    EXPECT_TRUE(fs::is_empty(ImportedDataDir));
}

TEST_F(OperationFileTest, AFolderThatIsGoneRaisesWithTheFileAndTheReason)
{
    // A folder under the common folder that was never created.
    ImportedDataDir = (fixture.common() / "gone").string();
    std::string name = "unchanged";
    try {
        SaveOperationFile(device, name);
        FAIL() << "no error";
    } catch (const sys::ESystemError& error) {
        // The error's path is the file that was to be written, inside the missing folder, with the
        // device prefix D3_. The rest of the name depends on the clock and is not checked.
        EXPECT_THAT(error.Path(), testing::StartsWith(ImportedDataDir + sys::kSeparator + "D3_"));
        EXPECT_EQ(error.Reason(), "No such file or directory");
    }
    EXPECT_EQ(name, "unchanged");
}

} // namespace
} // namespace tarvik
