/*
 * Checks where the program keeps its folder and files, and how a failure to make them is reported.
 * GetCommonAppDataFolder takes a configured path from the environment or falls back to the
 * system's common folder. GetProgramFolder builds the program folder under that path and, when
 * asked, makes it together with an Imported folder; the settings, devices and service paths are
 * derived from these folders. A failure goes to the innermost live TScopedFolderReporter, and to
 * standard error when none is live. The environment and the umask are set through scoped helpers,
 * so each test leaves them as it found them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "EnvTestSupport.h"
#include "Platform.h"
#include "env/ProgramFolder.h"
#include "sys/PathText.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using test::Permissions;

// Every failure report must carry exactly this text; the tests compare it byte for byte, and
// standard error gets it with a newline added.
const std::string kFailureMessage = "لا يمكن إنشاء مجلد البرنامج\nالرجاء تشغيل البرنامج كمستخدم مسؤول";

// Collects the failure messages; the reporter before it applies again afterwards.
class ReportedMessages {
public:
    std::vector<std::string> messages;

private:
    // The reporter is a member, so it is installed for exactly this object's lifetime and collects
    // reports only while the object exists.
    TScopedFolderReporter FReporter{[this](const std::string& message) { messages.push_back(message); }};
};

// A folder's path as the program gives it: with the system's separator at its end.
std::string FolderText(const fs::path& folder)
{
    // Appending an empty element adds the trailing separator, so /x/y becomes /x/y/.
    return (folder / "").string();
}

// The common application data folder of the system: /var/lib here, %ProgramData% on Windows, as
// Windows also tells its programs in the environment.
std::string SystemCommonFolder()
{
#ifdef _WIN32
    return std::getenv("ProgramData");
#else
    return "/var/lib";
#endif
}

// Runs with a given umask, restoring the old one.
class ScopedUmask {
public:
    // umask returns the previous mask, which is kept so the destructor can put it back.
    explicit ScopedUmask(mode_t mask) : FOld(::umask(mask)) {}
    ~ScopedUmask() { ::umask(FOld); }

private:
    mode_t FOld;
};

TEST(CommonAppDataFolder, IsTheSystemsUnlessConfigured)
{
    {
        test::ScopedEnv env("TARVIK_COMMON_APPDATA", std::nullopt);
        EXPECT_EQ(GetCommonAppDataFolder(), SystemCommonFolder());
    }
    {
        // An empty value counts as not configured.
        test::ScopedEnv env("TARVIK_COMMON_APPDATA", std::string());
        EXPECT_EQ(GetCommonAppDataFolder(), SystemCommonFolder());
    }
    {
        // The repeated trailing separators are dropped, and the path comes back in the system's
        // separator form.
        test::ScopedEnv env("TARVIK_COMMON_APPDATA", std::string("/srv/tarvik//"));
        const fs::path configured = fs::path("/srv/tarvik").make_preferred();
        EXPECT_EQ(GetCommonAppDataFolder(), sys::Utf8(configured));
        EXPECT_EQ(ProgramFolderPath(), FolderText(configured / kProgramFolderName));
    }
    // Either separator, on the systems that take both; the system's is written.
    for (const char* configured : {"C:\\Data\\", "C:/Data/", "C:\\"}) {
        // Only systems where a backslash is a separator take these texts as paths, so elsewhere
        // the loop stops at once.
        if (!sys::IsSeparator('\\'))
            break;
        test::ScopedEnv env("TARVIK_COMMON_APPDATA", std::string(configured));
        // A drive root keeps its separator, because bare C: names a different place; from the
        // other forms the trailing separator is removed.
        const std::string expected = std::string(configured) == "C:\\" ? "C:\\" : "C:\\Data";
        EXPECT_EQ(GetCommonAppDataFolder(), expected) << configured;
    }
    // Shell folders other than the common application data folder do not exist here.
    EXPECT_EQ(GetShellFolderPath(0x1A), "");
}

TEST(ProgramFolder, IsMadeWithItsImportedFolderReadableByAllWritableByItsOwner)
{
    test::ProgramFolderFixture fixture;
    const std::string folder = FolderText(fixture.programFolder());
    EXPECT_EQ(GetProgramFolder(true), folder);
    EXPECT_TRUE(fs::is_directory(fixture.programFolder() / "Imported"));
    EXPECT_EQ(GetDevicesFilePath(), folder + "Devices.dev");
    EXPECT_EQ(GetSettingsFilePath(), folder + "Tarvik.ini");
    if (!test::kUnixPermissions)
        GTEST_SKIP() << "Folders carry no Unix permission bits here: they take their parent's rights";
    // Even a process that takes every right from the others makes folders the service can read.
    fs::remove_all(fixture.programFolder());
    // Mask 077 takes every right from group and others. The folders must still come out as 0755,
    // so their mode cannot come from the umask alone.
    ScopedUmask umask(077);
    EXPECT_EQ(GetProgramFolder(true), folder);
    EXPECT_EQ(Permissions(fixture.programFolder()), 0755u);
    EXPECT_EQ(Permissions(fixture.programFolder() / "Imported"), 0755u);
}

TEST(ProgramFolder, TheServiceProgramIsTheOneBesideTheRunningProgram)
{
#ifdef _WIN32
    const char* const name = "tarvik-service.exe";
#else
    const char* const name = "tarvik-service";
#endif
    const fs::path service = sys::PathOf(GetServiceExePath());
    EXPECT_EQ(service.filename(), name);
    EXPECT_TRUE(service.is_absolute()) << service;
    // This test program is the running program.
    const fs::path self = testing::internal::GetArgvs().front();
    // The service's folder and the test program's folder are compared by file identity, not by
    // text, so different spellings of one path still match.
    EXPECT_TRUE(fs::equivalent(service.parent_path() / self.filename(), self)) << service;
}

TEST(ProgramFolder, AnExistingFolderIsUsedUnchanged)
{
    test::ProgramFolderFixture fixture;
    fs::create_directory(fixture.programFolder());
    // An owner-only mode on an existing folder must survive, because GetProgramFolder leaves an
    // existing folder as it is.
    fs::permissions(fixture.programFolder(), fs::perms::owner_all);
    test::WriteFile(fixture.programFolder() / "Tarvik.ini", "[Public]\n");

    EXPECT_EQ(GetProgramFolder(true), FolderText(fixture.programFolder()));
    EXPECT_EQ(test::ReadFile(fixture.programFolder() / "Tarvik.ini"), "[Public]\n");
    if (test::kUnixPermissions) {
        EXPECT_EQ(Permissions(fixture.programFolder()), 0700u);
    }
}

TEST(ProgramFolder, MissingParentFoldersAreMadeNoneWritableByOthers)
{
    test::TempDir dir;
    const fs::path common = dir.path() / "a" / "b";
    test::ScopedEnv env("TARVIK_COMMON_APPDATA", common.string());
    // With a zero umask, folders made with a default mode would be writable by group and others;
    // the check below shows that none of the new folders are.
    ScopedUmask umask(0);
    ReportedMessages reported;

    EXPECT_EQ(GetProgramFolder(true), FolderText(common / kProgramFolderName));
    EXPECT_TRUE(reported.messages.empty());
    if (!test::kUnixPermissions)
        GTEST_SKIP() << "Folders carry no Unix permission bits here: they take their parent's rights";
    // The missing parents and the program folder itself are each checked for the group and other
    // write bits (0022).
    for (const fs::path& folder : {dir.path() / "a", common, common / kProgramFolderName})
        EXPECT_EQ(Permissions(folder) & 0022u, 0u) << folder;
}

TEST(ProgramFolder, AFolderThatCannotBeMadeIsReportedOnEveryRequest)
{
    test::TempDir dir;
    // A file where the common folder should be: nothing can be made inside it, not even by root.
    test::WriteFile(dir.path() / "file", "");
    const fs::path common = dir.path() / "file";
    test::ScopedEnv env("TARVIK_COMMON_APPDATA", common.string());
    ReportedMessages reported;

    // With false nothing is made, so the path is given back and nothing is reported.
    EXPECT_EQ(GetProgramFolder(false), FolderText(common / kProgramFolderName));
    EXPECT_TRUE(reported.messages.empty());

    // When the folder cannot be made, the file paths fall back to bare names and each request
    // reports once: three requests give three messages.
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
    // Each reporter hears only the request made while it was the innermost one; only the request
    // made after both had ended reaches standard error.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kFailureMessage + "\n");
}

TEST(CreateDirectoryForEveryone, NeedsItsParentAndSaysWhetherItMadeTheFolder)
{
    test::TempDir dir;
    EXPECT_TRUE(CreateDirectoryForEveryone((dir.path() / "x").string()));
    if (test::kUnixPermissions) {
        EXPECT_EQ(Permissions(dir.path() / "x"), 0755u);
    }
    // A second call on the existing folder returns false with errno set to EEXIST, so a caller can
    // tell an existing folder apart from other failures.
    EXPECT_FALSE(CreateDirectoryForEveryone((dir.path() / "x").string()));
    EXPECT_EQ(errno, EEXIST);
    // Parents are not made: a missing parent gives false with ENOENT.
    EXPECT_FALSE(CreateDirectoryForEveryone((dir.path() / "missing" / "y").string()));
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
} // namespace tarvik
