#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EnvTestSupport.h"
#include "env/ProgramFolder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using test::Permissions;

const std::string kFailureMessage = "لا يمكن إنشاء مجلد البرنامج\nالرجاء تشغيل البرنامج كمستخدم مسؤول";

// Collects the failure messages; the reporter before it applies again afterwards.
class ReportedMessages {
public:
    std::vector<std::string> messages;

private:
    TScopedFolderReporter FReporter{[this](const std::string& message) { messages.push_back(message); }};
};

// Runs with a given umask, restoring the old one.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : FOld(::umask(mask)) {}
    ~ScopedUmask() { ::umask(FOld); }

private:
    mode_t FOld;
};

TEST(CommonAppDataFolder, IsVarLibUnlessConfigured)
{
    {
        test::ScopedEnv env("TARVIK_COMMON_APPDATA", std::nullopt);
        EXPECT_EQ(GetCommonAppDataFolder(), "/var/lib");
    }
    {
        test::ScopedEnv env("TARVIK_COMMON_APPDATA", std::string());
        EXPECT_EQ(GetCommonAppDataFolder(), "/var/lib");
    }
    {
        test::ScopedEnv env("TARVIK_COMMON_APPDATA", std::string("/srv/tarvik//"));
        EXPECT_EQ(GetCommonAppDataFolder(), "/srv/tarvik");
        EXPECT_EQ(ProgramFolderPath(), "/srv/tarvik/{C57FE420-6939-4E16-A1BD-CAA50C9F1884}/");
    }
    // Shell folders other than the common application data folder do not exist here.
    EXPECT_EQ(GetShellFolderPath(0x1A), "");
}

TEST(ProgramFolder, IsMadeWithItsImportedFolderReadableByAllWritableByItsOwner)
{
    test::ProgramFolderFixture fixture;
    // Even a process that takes every right from the others makes folders the service can read.
    ScopedUmask umask(077);

    const std::string folder = fixture.programFolder().string() + "/";
    EXPECT_EQ(GetProgramFolder(true), folder);
    EXPECT_EQ(GetDevicesFilePath(), folder + "Devices.dev");
    EXPECT_EQ(GetSettingsFilePath(), folder + "Tarvik.ini");
    EXPECT_EQ(GetServiceExePath(),
              std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/tarvik-service");
    EXPECT_EQ(Permissions(fixture.programFolder()), 0755u);
    EXPECT_EQ(Permissions(fixture.programFolder() / "Imported"), 0755u);
}

TEST(ProgramFolder, AnExistingFolderIsUsedUnchanged)
{
    test::ProgramFolderFixture fixture;
    fs::create_directory(fixture.programFolder());
    fs::permissions(fixture.programFolder(), fs::perms::owner_all);
    test::WriteFile(fixture.programFolder() / "Tarvik.ini", "[Public]\n");

    EXPECT_EQ(GetProgramFolder(true), fixture.programFolder().string() + "/");
    EXPECT_EQ(Permissions(fixture.programFolder()), 0700u);
    EXPECT_EQ(test::ReadFile(fixture.programFolder() / "Tarvik.ini"), "[Public]\n");
}

TEST(ProgramFolder, MissingParentFoldersAreMadeNoneWritableByOthers)
{
    test::TempDir dir;
    const fs::path common = dir.path() / "a" / "b";
    test::ScopedEnv env("TARVIK_COMMON_APPDATA", common.string());
    ScopedUmask umask(0);
    ReportedMessages reported;

    EXPECT_EQ(GetProgramFolder(true), (common / kProgramFolderName).string() + "/");
    for (const fs::path& folder : {dir.path() / "a", common, common / kProgramFolderName})
        EXPECT_EQ(Permissions(folder) & 0022u, 0u) << folder;
    EXPECT_TRUE(reported.messages.empty());
}

TEST(ProgramFolder, AFolderThatCannotBeMadeIsReportedOnEveryRequest)
{
    test::TempDir dir;
    // A file where the common folder should be: nothing can be made inside it, not even by root.
    test::WriteFile(dir.path() / "file", "");
    const fs::path common = dir.path() / "file";
    test::ScopedEnv env("TARVIK_COMMON_APPDATA", common.string());
    ReportedMessages reported;

    EXPECT_EQ(GetProgramFolder(false), (common / kProgramFolderName).string() + "/");
    EXPECT_TRUE(reported.messages.empty());

    EXPECT_EQ(GetSettingsFilePath(), "Tarvik.ini");
    EXPECT_EQ(GetDevicesFilePath(), "Devices.dev");
    EXPECT_EQ(GetProgramFolder(true), "");
    EXPECT_EQ(reported.messages, std::vector<std::string>(3, kFailureMessage));
}

TEST(ProgramFolder, WithoutAReporterTheFailureGoesToStandardError)
{
    test::TempDir dir;
    test::WriteFile(dir.path() / "file", "");
    test::ScopedEnv env("TARVIK_COMMON_APPDATA", (dir.path() / "file").string());

    testing::internal::CaptureStderr();
    EXPECT_EQ(GetProgramFolder(true), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kFailureMessage + "\n");
}

TEST(ProgramFolder, AReporterHearsTheFailuresWhileItLivesAndTheOneBeforeItAfterwards)
{
    test::TempDir dir;
    test::WriteFile(dir.path() / "file", "");
    test::ScopedEnv env("TARVIK_COMMON_APPDATA", (dir.path() / "file").string());

    testing::internal::CaptureStderr();
    {
        ReportedMessages outer;
        {
            ReportedMessages inner;
            EXPECT_EQ(GetProgramFolder(true), "");
            EXPECT_EQ(inner.messages, std::vector<std::string>{kFailureMessage});
        }
        EXPECT_EQ(GetProgramFolder(true), "");
        EXPECT_EQ(outer.messages, std::vector<std::string>{kFailureMessage});
    }
    EXPECT_EQ(GetProgramFolder(true), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kFailureMessage + "\n");
}

TEST(CreateDirectoryForEveryone, NeedsItsParentAndSaysWhetherItMadeTheFolder)
{
    test::TempDir dir;
    EXPECT_TRUE(CreateDirectoryForEveryone((dir.path() / "x").string()));
    EXPECT_EQ(Permissions(dir.path() / "x"), 0755u);
    EXPECT_FALSE(CreateDirectoryForEveryone((dir.path() / "x").string()));
    EXPECT_FALSE(CreateDirectoryForEveryone((dir.path() / "missing" / "y").string()));
}

} // namespace
} // namespace tarvik
