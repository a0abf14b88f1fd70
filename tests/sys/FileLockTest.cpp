/*
 * Tests FileLock on a lock file in a temporary folder. It checks how shared and exclusive holders
 * exclude each other, both with TryTake, which answers at once, and with TakeWithin, which waits
 * up to a bound. It also checks that a waiting taker gets the lock once the holder goes, and that
 * a lock taken on an already open File ends without closing the file. Finally it checks the error
 * raised when the lock file cannot be created.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "TempFiles.h"
#include "sys/FileLock.h"
#include "sys/SystemError.h"

namespace tarvik::test {
namespace {

using sys::FileLock;
using Kind = sys::FileLock::Kind;

class FileLockTest : public ::testing::Test {
protected:
    TempDir dir;
    const std::filesystem::path lockFile = dir.path() / "Import.lock";
};

TEST_F(FileLockTest, AnExclusiveHolderKeepsOutEveryoneAndSharedHoldersOnlyExclusiveOnes)
{
    struct Case {
        Kind held;
        Kind wanted;
        bool granted;
    };
    // Each case's holder is destroyed at the end of its iteration, so every case starts with the
    // lock free.
    for (const Case c : {Case{Kind::Exclusive, Kind::Exclusive, false}, Case{Kind::Exclusive, Kind::Shared, false},
                         Case{Kind::Shared, Kind::Exclusive, false}, Case{Kind::Shared, Kind::Shared, true}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.held)) + " then " + std::to_string(static_cast<int>(c.wanted)));
        const std::optional<FileLock> holder = FileLock::TryTake(lockFile, c.held);
        ASSERT_TRUE(holder.has_value());
        EXPECT_EQ(FileLock::TryTake(lockFile, c.wanted).has_value(), c.granted);
        // The refused cases wait out the 30 ms bound and then return empty.
        EXPECT_EQ(FileLock::TakeWithin(lockFile, c.wanted, std::chrono::milliseconds(30)).has_value(), c.granted);
    }
    // Every holder gone: the lock is free again.
    EXPECT_TRUE(FileLock::TryTake(lockFile, Kind::Exclusive).has_value());
}

TEST_F(FileLockTest, AWaitingTakerGetsTheLockOnceItsHolderLetsGo)
{
    std::optional<FileLock> holder = FileLock::TryTake(lockFile, Kind::Exclusive);
    ASSERT_TRUE(holder.has_value());
    bool taken = false;
    // Whether this thread asks before or after the reset below, it must get the lock within the 30
    // seconds.
    std::thread taker(
        [&] { taken = FileLock::TakeWithin(lockFile, Kind::Exclusive, std::chrono::seconds(30)).has_value(); });
    holder.reset();
    taker.join();
    EXPECT_TRUE(taken);

    // A lock on a file the caller keeps open lets go with the lock, the file staying open.
    const sys::File file = sys::File::Open(lockFile, sys::OpenMode::ReadWrite);
    std::optional<FileLock> onFile = FileLock::Take(file, Kind::Exclusive);
    EXPECT_FALSE(FileLock::TryTake(lockFile, Kind::Shared).has_value());
    onFile.reset();
    EXPECT_TRUE(FileLock::TryTake(lockFile, Kind::Shared).has_value());
    EXPECT_TRUE(file.IsOpen());
}

TEST_F(FileLockTest, ALockFileThatCannotBeMadeIsAnErrorNamingIt)
{
    const auto missing = dir.path() / "gone" / "Import.lock";
    try {
        FileLock::TryTake(missing, Kind::Exclusive);
        FAIL() << "no error";
    } catch (const sys::ESystemError& error) {
        EXPECT_EQ(error.Path(), missing.string());
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
    }
}

} // namespace
} // namespace tarvik::test
