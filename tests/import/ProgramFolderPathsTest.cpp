// The paths of the files an import run reads and writes in the program folder: the folder and the
// files' names joined by the system's separator alone. On Windows a "/" inside such a path is a
// fault: the path works, but it is not the file's name as the system and its administrators write
// it, and the messages that show it show two kinds of path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "ProgramFolderFixture.h"
#include "TempFiles.h"
#include "core/DayTime.h"
#include "env/DeliveredRecords.h"
#include "env/HeldRecords.h"
#include "env/OperationFile.h"
#include "env/ProgramFolder.h"
#include "env/ProgramLocks.h"
#include "env/PushDevicesFile.h"
#include "env/RunHistory.h"
#include "env/Settings.h"
#include "push/PushFiles.h"
#include "sys/PathText.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

std::string WithSystemSeparators(std::string path)
{
    std::replace(path.begin(), path.end(), '/', sys::kSeparator);
    return path;
}

TEST(ProgramFolderPaths, AreTheFolderAndTheNamesJoinedByTheSystemsSeparator)
{
    const double when = EncodeDate(2024, 5, 7) + EncodeTime(14, 30, 0);
    struct Case {
        const char* names; // in the program folder, joined by "/" here
        std::function<std::string()> path;
    };
    const Case cases[] = {
        {"", [] { return ProgramFolderPath(); }},
        {"", [] { return GetProgramFolder(true); }},
        {"Tarvik.ini", [] { return GetSettingsFilePath(); }},
        {"Devices.dev", [] { return GetDevicesFilePath(); }},
        {"Imported/", [] { return InitialImportedDataDir(); }},
        {"Imported/D2_2024-05-07_14-30.edf", [when] { return OperationFileName(InitialImportedDataDir(), 2, when); }},
        {"Held/D2.held", [] { return sys::Utf8(HeldRecordsFilePath(2)); }},
        {"Delivered/D2.delivered", [] { return sys::Utf8(DeliveredRecordsFilePath(2)); }},
        {"Delivered/D2.delivering", [] { return sys::Utf8(DeliveryNoteFilePath(2)); }},
        {"Push/Devices.txt", [] { return sys::Utf8(PushDevicesFilePath()); }},
        {"Push/2.spool", [] { return sys::Utf8(push::SpoolFile(push::PushFolderPath(), 2)); }},
        {"Push/2.taken", [] { return sys::Utf8(push::TakenFile(push::PushFolderPath(), 2)); }},
        {"RunHistory.txt", [] { return sys::Utf8(RunHistoryFilePath()); }},
        {"Import.lock", [] { return sys::Utf8(GetRunLockPath()); }},
        {"MainWindow.lock", [] { return sys::Utf8(GetMainWindowLockPath()); }},
    };

    test::ProgramFolderFixture fixture;
    const std::string common = sys::Utf8(fs::path(fixture.common()).make_preferred());
    const std::string folder = sys::Utf8(sys::PathOf(common) / kProgramFolderName) + sys::kSeparator;
    std::string withSlashes = common;
    std::replace(withSlashes.begin(), withSlashes.end(), sys::kSeparator, '/');
    // The common folder as the system writes it, and as it may be configured on Windows too: with "/".
    for (const std::string& configured : {common, withSlashes}) {
        const test::ScopedEnv env("TARVIK_COMMON_APPDATA", configured);
        for (const Case& c : cases)
            EXPECT_EQ(c.path(), folder + WithSystemSeparators(c.names)) << configured;
    }
}

} // namespace
} // namespace tarvik
