// The guard of an import run, shared by the import window and the service: the run lock, the
// output folder and the importing flag.

#include <filesystem>

#include "ImportTestSupport.h"
#include "Platform.h"
#include "env/ProgramLocks.h"
#include "import/ImportRunGuard.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

// The program folder, where the run lock and the settings file live, as the window and the
// service make it before they import.
class ImportRunGuardTest : public ImportTest {
protected:
    ImportRunGuardTest() { EXPECT_FALSE(GetProgramFolder(true).empty()); }
};

TEST_F(ImportRunGuardTest, OneRunHoldsTheRunLockAtATime)
{
    EXPECT_FALSE(IsImportRunUnderWay());
    {
        const auto first = TImportRunGuard::TryTake();
        ASSERT_TRUE(first);
        EXPECT_TRUE(IsImportRunUnderWay());
        EXPECT_FALSE(TImportRunGuard::TryTake());
    }
    EXPECT_FALSE(IsImportRunUnderWay());
    EXPECT_TRUE(TImportRunGuard::TryTake());
}

TEST_F(ImportRunGuardTest, TheImportingFlagIsSetWhileAMarkedRunGoesOnAndAStaleOneIsCleared)
{
    {
        const auto guard = TImportRunGuard::TryTake();
        ASSERT_TRUE(guard);
        EXPECT_FALSE(IsImportRunning());
        guard->MarkImporting({});
        EXPECT_TRUE(IsImportRunning());
        // A run under way keeps its flag.
        EXPECT_FALSE(ClearStaleImportingFlag());
        EXPECT_TRUE(IsImportRunning());
    }
    EXPECT_FALSE(IsImportRunning());
    EXPECT_FALSE(ClearStaleImportingFlag());

    // Left set by a run that died: no one holds the run lock.
    test::WriteFile(GetSettingsFilePath(), "[Public]\nset_IsImporting=1\n");
    EXPECT_TRUE(ClearStaleImportingFlag());
    EXPECT_FALSE(IsImportRunning());
}

TEST_F(ImportRunGuardTest, TheOutputFolderMustBeAFolderThatTakesFiles)
{
    EXPECT_EQ(OutputFolderProblem(), "");
    fs::remove_all(outputFolder());
    EXPECT_EQ(OutputFolderProblem(), "The output folder " + outputFolder().string() + " does not exist");
    test::WriteFile(outputFolder(), "a file");
    EXPECT_EQ(OutputFolderProblem(), "The output folder " + outputFolder().string() + " does not exist");
    fs::remove(outputFolder());
    fs::create_directory(outputFolder());
    if (!kUnixPermissions)
        GTEST_SKIP() << "A folder is made unwritable by its access list on Windows, which this test cannot change";
    if (!RunAsRoot()) { // root writes anywhere
        fs::permissions(outputFolder(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(OutputFolderProblem(), "The output folder " + outputFolder().string() + " is not writable");
    }
}

} // namespace
} // namespace tarvik::test
