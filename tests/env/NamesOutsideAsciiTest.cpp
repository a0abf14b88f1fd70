// An administrator's folders may have Arabic names. Every path the program makes from its UTF-8
// texts keeps them, on Windows too, where a narrow path would go through the ANSI code page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EnvTestSupport.h"
#include "FileRights.h"
#include "TempFiles.h"
#include "core/EnrollDevicesList.h"
#include "env/DevicesFile.h"
#include "env/HeldRecords.h"
#include "env/IniFile.h"
#include "env/OperationFile.h"
#include "env/PackedFile.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"
#include "sys/PathText.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// The names in the folder, as the system has them.
std::vector<fs::path> Names(const fs::path& folder)
{
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    return names;
}

TEST(NamesOutsideAsciiTest, AnArabicFolderHoldsTheProgramFolderItsDeviceListSettingsAndOperationFiles)
{
    test::TempDir dir;
    const fs::path common = dir.path() / fs::path(u8"بيانات الدوام");
    fs::create_directory(common);
    const test::ScopedEnv commonFolder("TARVIK_COMMON_APPDATA", sys::Utf8(common));
    ResetSettings();
    const fs::path program = common / kProgramFolderName;
    EXPECT_EQ(GetProgramFolder(true), sys::Utf8(program / ""));
    EXPECT_TRUE(fs::is_directory(program));

    TEnrollDevicesList written;
    written.AddDevice(3, "{G}", "البوابة", "Gate", "", "", 0, 0, 0, true, true, 1, 3, "", 0, "10.0.0.3", 4370, "77",
                      "CQZ7");
    WriteDevicesFile(written);
    EXPECT_TRUE(fs::is_regular_file(program / kDevicesFileName));
    EXPECT_EQ(test::RightsOf(program / kDevicesFileName), test::SecretRights());
    TEnrollDevicesList read;
    EXPECT_EQ(ReadDevicesFile(read), "");
    EXPECT_EQ(read.GetJSonText(), written.GetJSonText());

    // The export folder, an operation file in it, and the settings the stamp writes.
    const fs::path exports = dir.path() / fs::path(u8"ملفات الرواتب");
    fs::create_directory(exports);
    ImportedDataDir = sys::Utf8(exports);
    TEnrollDevice device(3);
    device.EnrollOperation.AddMovement(17, 0, 45413, 0.375);
    StampOperation(device, true);
    std::string name;
    ASSERT_TRUE(SaveOperationFile(device, name));
    const std::vector<fs::path> saved = Names(exports);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(sys::PathOf(name), exports / saved[0]);
    std::string text;
    EXPECT_TRUE(ReadPackedText(name, text));
    EXPECT_EQ(text, device.EnrollOperation.AsJSonStr() + "\r\n");
    EXPECT_EQ(ReadIniFile(sys::Utf8(program / kSettingsFileName)).Value("Public", "setLastEmportId"), "1");

    AppendHeldRecords(3, {{"date does not exist", {{"UserId", "17"}}}});
    ASSERT_EQ(ReadHeldRecords(3).size(), 1u);
    EXPECT_EQ(ReadHeldRecords(3)[0].Record.Fields[0].second, "17");
    ResetSettings();
}

} // namespace
} // namespace tarvik
