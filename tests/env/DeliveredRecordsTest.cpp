/*
 * Tests the per-device store of records already delivered by an import, which decides which
 * records a terminal still holds are new. A store object counts keys against the store, Note
 * writes the outcome to a note file, and MarkDelivered then makes that outcome the store. A crash
 * between the two leaves a note, which the next opening settles by looking at the operation files
 * in ImportedDataDir. Keys are counted by how often they occur, and keys the terminal no longer
 * sends leave the store once the note is marked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "EnvTestSupport.h"
#include "env/DeliveredRecords.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"
#include "sys/DurableFile.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kDevice = 6;

// Every key shares the date 2026-12-13 08:05, so the cases differ only in PIN, second, in/out code
// and verify code.
std::string Key(std::string_view pin, int32_t second = 0, int32_t inOut = 0, int32_t verify = 1)
{
    return DeliveredRecordKey(pin, 2026, 12, 13, 8, 5, second, inOut, verify);
}

// The records a store counts as new when the terminal holds `held`, in order.
std::vector<bool> NewAmong(const std::vector<std::string>& held)
{
    // A fresh object per call, so each list is counted against the store as it then stands.
    TDeliveredRecords delivered(kDevice);
    std::vector<bool> fresh;
    for (const std::string& key : held)
        fresh.push_back(delivered.TakeNew(key));
    return fresh;
}

// Records the terminal held when an import saved them, as the store keeps them.
void Delivered(const std::vector<std::string>& held)
{
    TDeliveredRecords delivered(kDevice);
    for (const std::string& key : held)
        delivered.TakeNew(key);
    // Both steps are taken, in this order; Note alone leaves the store unchanged until the note is
    // settled.
    delivered.Note();
    MarkDelivered(kDevice);
}

class DeliveredRecordsTest : public ::testing::Test {
protected:
    DeliveredRecordsTest()
    {
        // ImportedDataDir points into the fixture's folder, where the crash test writes the
        // operation files that settle a note.
        GetProgramFolder(true);
        fs::create_directories(output());
        ImportedDataDir = output().string();
    }
    fs::path output() const { return FFolder.common() / "out"; }

private:
    ProgramFolderFixture FFolder;
};

TEST_F(DeliveredRecordsTest, AKeyIsOneEmployeeAtOneSecondWithItsCodes)
{
    EXPECT_EQ(Key("007"), Key("7")) << "leading zeros name the same employee";
    EXPECT_NE(Key("7"), Key("7", 1));
    EXPECT_NE(Key("7"), Key("7", 0, 1));
    EXPECT_NE(Key("7"), Key("7", 0, 0, 15));
    EXPECT_NE(Key("7"), Key("8"));
    EXPECT_NE(Key("A7"), Key("a7"));
    const std::string odd = Key("7\n8\\");
    EXPECT_EQ(odd.find('\n'), std::string::npos) << "a key stays one line of the store";
    EXPECT_NE(odd, Key("7\\x0A8\\"));
}

TEST_F(DeliveredRecordsTest, RecordsAreCountedAgainstTheStoreAndTheStoreForgetsWhatTheTerminalLost)
{
    EXPECT_EQ(NewAmong({Key("1"), Key("2")}), (std::vector<bool>{true, true})) << "no store: everything is new";
    Delivered({Key("1"), Key("1"), Key("2")});
    // The terminal emptied elsewhere ("2" gone) and punched again: a third "1" at the same second,
    // and "3".
    TDeliveredRecords delivered(kDevice);
    // The store holds 1 twice and 2 once. The first two 1s match it, while 3 and the third 1 go
    // beyond it, giving 4 counted and 2 new. Forgets is true because 2 was never met.
    EXPECT_FALSE(delivered.TakeNew(Key("1")));
    EXPECT_TRUE(delivered.TakeNew(Key("3")));
    EXPECT_FALSE(delivered.TakeNew(Key("1")));
    EXPECT_TRUE(delivered.TakeNew(Key("1")));
    EXPECT_EQ(delivered.Counted(), 4u);
    EXPECT_EQ(delivered.NewCount(), 2u);
    EXPECT_TRUE(delivered.Forgets());
    delivered.Note();
    MarkDelivered(kDevice);
    // After marking, the store holds 1 three times and 3 once, so only 2 is new.
    EXPECT_EQ(NewAmong({Key("1"), Key("1"), Key("1"), Key("3"), Key("2")}),
              (std::vector<bool>{false, false, false, false, true}))
        << "the store holds what the terminal held, and no more";
}

// What a crash between noting and marking leaves is settled when the store is next opened: the
// note counts when an operation file of the device was written after it, and goes otherwise.
TEST_F(DeliveredRecordsTest, ANoteLeftByACrashCountsOnlyWhenTheOperationFileWasSavedAfterIt)
{
    const struct {
        const char* what;
        bool savedAfter;
        int32_t device;
    } cases[] = {
        {"saved after the note", true, kDevice},
        {"saved before the note", false, kDevice},
        {"another device's file", true, kDevice + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetDelivered(kDevice);
        fs::remove_all(output());
        fs::create_directories(output());
        Delivered({Key("1")});
        {
            TDeliveredRecords delivered(kDevice);
            delivered.TakeNew(Key("1"));
            delivered.TakeNew(Key("2"));
            delivered.Note();
        }
        const fs::path file = output() / ("D" + std::to_string(c.device) + "_2026-12-13_08-05.edf");
        sys::WriteDurably(file, "operation");
        const auto noted = fs::last_write_time(DeliveryNoteFilePath(kDevice));
        // The file is dated one second after the note or an hour before it, so only the order of
        // the two times differs between the first two cases.
        fs::last_write_time(file, c.savedAfter ? noted + std::chrono::seconds(1) : noted - std::chrono::hours(1));
        const bool saved = c.savedAfter && c.device == kDevice;
        // Key 1 is in the store either way. Key 2 is old only when the note was kept, and in every
        // case the note file is gone after opening.
        EXPECT_EQ(NewAmong({Key("1"), Key("2")}), (std::vector<bool>{false, !saved}));
        EXPECT_FALSE(fs::exists(DeliveryNoteFilePath(kDevice)));
    }
}

TEST_F(DeliveredRecordsTest, ADroppedNoteLeavesTheStoreAndForgettingRemovesBoth)
{
    Delivered({Key("1")});
    {
        TDeliveredRecords delivered(kDevice);
        delivered.TakeNew(Key("2"));
        delivered.Note();
    }
    // Only the note is discarded, so the earlier store holding 1 remains and 2 counts as new.
    DropDelivery(kDevice);
    EXPECT_EQ(NewAmong({Key("1"), Key("2")}), (std::vector<bool>{false, true}));
    {
        TDeliveredRecords delivered(kDevice);
        delivered.TakeNew(Key("2"));
        delivered.Note();
    }
    // Forgetting removes the store and any pending note, so afterwards every key is new, as with
    // no store at all.
    ForgetDelivered(kDevice);
    EXPECT_FALSE(fs::exists(DeliveryNoteFilePath(kDevice)));
    EXPECT_FALSE(fs::exists(DeliveredRecordsFilePath(kDevice)));
    EXPECT_EQ(NewAmong({Key("1"), Key("2")}), (std::vector<bool>{true, true}));
}

} // namespace
} // namespace tarvik::test
