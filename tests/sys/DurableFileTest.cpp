#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "FileFaults.h"
#include "FileRights.h"
#include "Platform.h"
#include "TempFiles.h"
#include "sys/DurableFile.h"
#include "sys/File.h"
#include "sys/SystemError.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

class DurableFileTest : public ::testing::Test {
protected:
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    TempDir dir;
    const fs::path target = dir.path() / "Devices.dev";
};

TEST_F(DurableFileTest, AWriterReplacesTheFileOnlyWhenItCommits)
{
    WriteFile(target, "old");
    {
        sys::DurableWriter writer(target, sys::kPrivateFile);
        writer.Write("new ");
        writer.Write("text");
        EXPECT_EQ(ReadFile(target), "old");
        char back[4] = {};
        EXPECT_EQ(writer.ReadBack(4, back), 4u);
        EXPECT_EQ(std::string(back, 4), "text");
    } // abandoned
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(Names(), std::set<std::string>{"Devices.dev"});

    sys::WriteDurably(target, "new text");
    EXPECT_EQ(ReadFile(target), "new text");
    EXPECT_EQ(Names(), std::set<std::string>{"Devices.dev"});
}

// A reader (the service, another window) may hold the file open while a writer replaces it. Where
// the system replaces open files, the writer puts the new file in place and the reader goes on
// reading the old one whole; where it refuses (Windows without POSIX renames: Wine, FAT, before
// 1809), the write fails naming the file once a short wait has not freed it, the old file as it
// was and no temporary file left.
TEST_F(DurableFileTest, AReaderHoldingTheFileOpenGetsTheOldFileWholeAndNeverAMixture)
{
    WriteFile(target, "old");
    const sys::File reader = sys::File::Open(target, sys::OpenMode::Read);
    if (ReplacesOpenFiles()) {
        sys::WriteDurably(target, "new text");
        EXPECT_EQ(ReadFile(target), "new text");
        EXPECT_TRUE(reader.IsRemoved());
    } else {
        try {
            sys::WriteDurably(target, "new text");
            ADD_FAILURE() << "replaced an open file";
        } catch (const sys::ESystemError& error) {
            EXPECT_EQ(error.Path(), target.string());
        }
        EXPECT_EQ(ReadFile(target), "old");
    }
    EXPECT_EQ(reader.ReadFrom(0), "old");
    EXPECT_EQ(Names(), std::set<std::string>{"Devices.dev"});
}

// Names in the administrators' own script: every step (the temporary name, the rename, the
// clean-up after a crash) keeps the name as it is, whatever the system's narrow code page.
TEST_F(DurableFileTest, ANameOutsideAsciiIsKeptByEveryStep)
{
    const fs::path arabic = dir.path() / fs::path(u8"جهاز الدوام.dev");
    sys::WriteDurably(arabic, "records");
    EXPECT_EQ(sys::ReadWholeFile(arabic), "records");
    WriteFile(dir.path() / fs::path(u8".\u062C\u0647\u0627\u0632 \u0627\u0644\u062F\u0648\u0627\u0645.dev.a1B2c3"),
              "left by a crash");
    sys::RemoveTemporaries(arabic);
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<fs::path>{arabic.filename()});

    // An error names the file in UTF-8, as every text of the program is.
    try {
        sys::WriteDurably(dir.path() / fs::path(u8"\u0645\u0641\u0642\u0648\u062F") / "x.dev", "x");
        FAIL() << "no error";
    } catch (const sys::ESystemError& error) {
        const std::u8string utf8 = (dir.path() / fs::path(u8"\u0645\u0641\u0642\u0648\u062F") / "x.dev").u8string();
        EXPECT_EQ(error.Path(), std::string(utf8.begin(), utf8.end()));
    }
}

// Each way of making a file gives it the asked rights; a replacement takes the rights of its own
// write, not the old file's. On Windows only a file that holds secrets has rights of its own: any
// other takes its folder's, as a file the C++ library makes there does.
TEST_F(DurableFileTest, AWrittenFileHasTheAskedRights)
{
    WriteFile(dir.path() / "plain", "made by the C++ library");
    const std::string folders = RightsOf(dir.path() / "plain");
    using Make = void (*)(const fs::path&, sys::Permissions);
    const Make replace = [](const fs::path& path, sys::Permissions permissions) {
        sys::WriteDurably(path, "replaced", permissions);
    };
    const Make writeIn = [](const fs::path& path, sys::Permissions permissions) {
        sys::DurableWriter writer(path, permissions);
        writer.Write("written");
        writer.Commit();
    };
    const Make openNew = [](const fs::path& path, sys::Permissions permissions) {
        fs::remove(path);
        sys::OpenDurably(path, permissions);
    };
    const Make openCreating = [](const fs::path& path, sys::Permissions permissions) {
        fs::remove(path);
        sys::File::Open(path, sys::OpenMode::ReadWriteCreate, permissions);
    };
    struct Case {
        const char* how;
        Make make;
        sys::Permissions permissions;
        const char* unixRights;
    };
    // In this order over one file: each replaces a file of other rights.
    for (const Case c : {Case{"secret replacing", replace, sys::kSecretFile, "0600"},
                         Case{"shared replacing a secret", replace, sys::kSharedFile, "0644"},
                         Case{"secret writer", writeIn, sys::kSecretFile, "0600"},
                         Case{"private replacing a secret", replace, sys::kPrivateFile, "0600"},
                         Case{"secret opened new", openNew, sys::kSecretFile, "0600"},
                         Case{"shared opened new", openNew, sys::kSharedFile, "0644"},
                         Case{"secret made by an open", openCreating, sys::kSecretFile, "0600"},
                         Case{"private made by an open", openCreating, sys::kPrivateFile, "0600"}}) {
        SCOPED_TRACE(c.how);
        c.make(target, c.permissions);
        const bool secret = (c.permissions & sys::kHoldsSecrets) != 0;
        EXPECT_EQ(RightsOf(target), kUnixPermissions ? c.unixRights : secret ? SecretRights() : folders);
        EXPECT_EQ(Names(), (std::set<std::string>{"Devices.dev", "plain"}));
    }
    // A file that exists keeps its rights when it is opened.
    sys::File::Open(target, sys::OpenMode::ReadWriteCreate, sys::kSecretFile);
    EXPECT_EQ(RightsOf(target), kUnixPermissions ? "0600" : folders);
}

// Which of two files came first is told by their change times, so those keep the part of a
// second the file system keeps; and they are the system's own time, as the C++ library reads it to
// the second.
TEST_F(DurableFileTest, AChangeTimeKeepsItsPartOfASecond)
{
    bool fractions = false;
    for (int n = 0; n < 3; ++n) {
        const fs::path file = dir.path() / ("mark" + std::to_string(n));
        const auto before = fs::file_time_type::clock::now();
        sys::WriteDurably(file, "noted");
        const auto after = fs::file_time_type::clock::now();
        std::error_code error;
        const fs::file_time_type changed = sys::LastWriteTime(file, error);
        ASSERT_FALSE(error) << error.message();
        EXPECT_GE(changed, before - std::chrono::seconds{2});
        EXPECT_LE(changed, after + std::chrono::seconds{2});
        const auto floor = [](fs::file_time_type t) { return std::chrono::floor<std::chrono::seconds>(t); };
        EXPECT_EQ(floor(changed), floor(fs::last_write_time(file)));
        fractions = fractions || changed != floor(changed);
    }
    EXPECT_TRUE(fractions) << "three change times all fell on a whole second";

    std::error_code error;
    sys::LastWriteTime(dir.path() / "missing", error);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST_F(DurableFileTest, CommitIfNewNeverReplacesAFile)
{
    WriteFile(target, "first");
    sys::DurableWriter writer(target, sys::kSharedFile);
    writer.Write("second");
    EXPECT_FALSE(writer.CommitIfNew(target));
    EXPECT_TRUE(writer.CommitIfNew(dir.path() / "Devices_1.dev"));
    EXPECT_EQ(ReadFile(target), "first");
    EXPECT_EQ(ReadFile(dir.path() / "Devices_1.dev"), "second");
}

// The one policy for a folder that cannot be flushed: refused as unsupported (EINVAL) it counts as
// flushed; any other failure fails the write, and a name that was new is taken away again.
TEST_F(DurableFileTest, AFolderFlushFailsTheWriteUnlessTheFileSystemCannotFlushFolders)
{
    struct Case {
        int error;
        bool fails;
    };
    for (const Case c : {Case{EINVAL, false}, Case{EIO, true}, Case{ENOSPC, true}}) {
        SCOPED_TRACE(std::strerror(c.error));
        fs::remove_all(dir.path());
        fs::create_directory(dir.path());
        const FolderFlushFailure failure(c.error, dir.path());
        std::optional<std::string> reason;
        try {
            sys::WriteDurably(target, "replaced");
        } catch (const sys::ESystemError& error) {
            EXPECT_EQ(error.Path(), target.string());
            reason = error.Reason();
        }
        EXPECT_EQ(reason.has_value(), c.fails);
        if (reason) {
            EXPECT_EQ(*reason, std::string("Its folder could not be flushed to disk: ") + std::strerror(c.error));
        }
        EXPECT_EQ(ReadFile(target), "replaced"); // renamed already: the old file is gone either way

        sys::DurableWriter writer(target, sys::kSharedFile);
        writer.Write("new name");
        const fs::path fresh = dir.path() / "Devices_1.dev";
        if (c.fails) {
            EXPECT_THROW(writer.CommitIfNew(fresh), sys::ESystemError);
        } else {
            EXPECT_TRUE(writer.CommitIfNew(fresh));
        }
        EXPECT_EQ(fs::exists(fresh), !c.fails);
        EXPECT_EQ(Names().size(), c.fails ? 1u : 2u);
    }
}

TEST_F(DurableFileTest, TheLeftoversOfWritersACrashStoppedAreRemovedAndNothingElse)
{
    WriteFile(target, "kept");
    WriteFile(dir.path() / ".Devices.dev.a1B2c3", "left by a crash");
    WriteFile(dir.path() / ".Devices.dev.lock", "not a writer's");
    WriteFile(dir.path() / ".Other.dev.a1B2c3", "another file's");
    sys::RemoveTemporaries(target);
    EXPECT_EQ(Names(), (std::set<std::string>{"Devices.dev", ".Devices.dev.lock", ".Other.dev.a1B2c3"}));
}

TEST_F(DurableFileTest, ErrorsNameTheFileTheStepAndTheSystemsReason)
{
    const fs::path missing = dir.path() / "gone" / "x.edf";
    try {
        sys::WriteDurably(missing, "x");
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + missing.string() + "\". No such file or directory");
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
    sys::File file = sys::OpenDurably(dir.path() / "log");
    sys::AppendDurably(file, "one\n");
    sys::AppendDurably(file, "two\n");
    EXPECT_EQ(sys::ReadWholeFile(dir.path() / "log"), "one\ntwo\n");
    // Closed first: where Windows cannot remove a name at once (Wine, FAT), an open file keeps it.
    file = sys::File();
    sys::RemoveDurably(dir.path() / "log");
    sys::RemoveDurably(dir.path() / "log"); // gone already: nothing to do
    EXPECT_EQ(sys::ReadWholeFile(dir.path() / "log"), "");
}

} // namespace
} // namespace tarvik::test
