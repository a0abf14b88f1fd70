// The device list file: what the one reader makes of each kind of file, and the one writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "EnvTestSupport.h"
#include "FileRights.h"
#include "Platform.h"
#include "env/DevicesFile.h"
#include "env/PackedFile.h"
#include "env/ProgramFolder.h"

namespace tarvik {
namespace {

// Each test gets a program folder from the fixture, and each case looks up the device list path
// through GetDevicesFilePath.
class DevicesFileTest : public ::testing::Test {
protected:
    test::ProgramFolderFixture folder;
};

TEST_F(DevicesFileTest, TheReaderGivesTheReasonForEachFileItCannotRead)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& file)> make; // none: no file
        const char* reason;                                // empty: read
        int devices;
    };
    const Case cases[] = {
        {"no file: an empty list", nullptr, "", 0},
        {"a device list",
         [](const std::string& file) {
             // Fields besides the devices array, such as last_update, do not stop the read; two
             // entries give two devices.
             WritePackedText(file, "{\"last_update\":\"\",\"devices\":[{\"DeviceId\":4},{\"DeviceId\":9}]}");
         },
         "", 2},
        {"an empty device list", [](const std::string& file) { WritePackedText(file, "{\"devices\":[]}"); }, "", 0},
        {"not packed", [](const std::string& file) { test::WriteFile(file, "{\"devices\":[]}"); },
         "not a packed file (no \"HC7\" mark)", 0},
        {"cut short", [](const std::string& file) { test::WriteFile(file, "H"); },
         "the file is too short for a packed file", 0},
        {"another program's packed file",
         [](const std::string& file) { WritePackedList({"{\"devices\":[]}"}, file, "Other", 1); },
         "the tag is \"Other\", not \"Tarvik\"", 0},
        {"a packed text that is no device list",
         [](const std::string& file) { WritePackedText(file, "{\"DeviceId\":4}"); },
         "the file holds no device list document", 0},
        {"a packed text that is no JSON", [](const std::string& file) { WritePackedText(file, "devices"); },
         "the file holds no device list document", 0},
        {"a folder in its place", [](const std::string& file) { std::filesystem::create_directory(file); },
         "not a regular file", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = GetDevicesFilePath();
        // remove_all, rather than remove, also clears a folder standing at the path.
        std::filesystem::remove_all(file);
        if (c.make)
            c.make(file);
        TEnrollDevicesList devices;
        devices.AddDevice(); // whatever the list held goes
        std::error_code systemError;
        EXPECT_EQ(ReadDevicesFile(devices, &systemError), c.reason);
        // No failing case yields a device, so a failed read leaves the list empty rather than
        // partly filled.
        EXPECT_EQ(devices.Count(), c.devices);
        // The system's own refusal carries its code, for a reason in the user's language; the
        // program's reasons about the contents have none.
        EXPECT_EQ(systemError, c.make && std::filesystem::is_directory(file)
                                   ? std::make_error_code(std::errc::is_a_directory)
                                   : std::error_code{});
    }
}

TEST_F(DevicesFileTest, TheSentenceOfAnUnreadableFileNamesTheFileAndTheReason)
{
    EXPECT_EQ(DevicesFileUnreadable("not a regular file"),
              "The device list " + GetDevicesFilePath() + " cannot be read: not a regular file");
}

TEST_F(DevicesFileTest, TheWriterWritesWhatTheReaderReadsForItsOwnerAlone)
{
    TEnrollDevicesList written;
    written.AddDevice(3, "{G}", "البوابة", "Gate", "", "", 0, 0, 0, true, true, 1, 3, "", 0, "10.0.0.3", 4370, "77",
                      "CQZ7");
    // The first write creates the file and the second replaces it, and after each one the file
    // must have the owner-only rights given by SecretRights.
    WriteDevicesFile(written);
    // It holds the terminals' passwords.
    EXPECT_EQ(test::RightsOf(GetDevicesFilePath()), test::SecretRights());
    WriteDevicesFile(written); // a replacement too
    EXPECT_EQ(test::RightsOf(GetDevicesFilePath()), test::SecretRights());
    TEnrollDevicesList read;
    ASSERT_EQ(ReadDevicesFile(read), "");
    // The two lists are compared by their JSON text, so everything written, the Arabic name
    // included, must come back the same.
    EXPECT_EQ(read.GetJSonText(), written.GetJSonText());
}

} // namespace
} // namespace tarvik
