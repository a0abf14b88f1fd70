// Compaction of a spool: what it keeps, the receiver writing on into the new file, and a real
// crash (the compacting program killed) at each of its steps.
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "FileFaults.h"
#include "FolderEvents.h"
#include "Platform.h"
#include "TempFiles.h"
#include "push/PushFiles.h"
#include "push/PushSpool.h"
#include "push/PushSpoolCompact.h"
#include "push/PushSpoolTake.h"
#include "sys/SystemError.h"

namespace tarvik::push {
namespace {

using test::ReadFile;
using test::TempDir;

PushRecord Punch(int n)
{
    char time[32];
    std::snprintf(time, sizeof time, "2024-05-%02d %02d:%02d:00", 1 + n / 1440, n / 60 % 24, n % 60);
    return {std::to_string(100 + n % 7), time, n % 2, 1, 0};
}

std::vector<PushRecord> Punches(int from, int to)
{
    std::vector<PushRecord> records;
    for (int n = from; n < to; ++n)
        records.push_back(Punch(n));
    return records;
}

std::size_t LineCount(const std::filesystem::path& file)
{
    const std::string text = ReadFile(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class PushSpoolCompactTest : public ::testing::Test {
protected:
    PushSpoolCompactTest() { std::filesystem::create_directories(folder); }

    // Records 0..taken-1 pushed and taken by an import, taken..total-1 pushed since.
    void Arrange(PushSpool& spool, int taken, int total)
    {
        spool.MakeDurable(spool.Append(Punches(0, taken)).Ticket);
        BeginTake(folder, 1, ReadUntaken(folder, 1).To);
        CommitTake(folder, 1);
        spool.MakeDurable(spool.Append(Punches(taken, total)).Ticket);
    }

    TempDir dir;
    std::filesystem::path folder = dir.path() / "Push";
};

TEST_F(PushSpoolCompactTest, KeepsTheUntakenAndTheLastTakenRecordsAndTheReceiverWritesOnInTheNewFile)
{
    if (!test::ReplacesOpenFiles())
        GTEST_SKIP() << "this system refuses to replace the spool that the receiver holds open; what the "
                        "compaction does then is tested apart";
    PushSpool spool(SpoolFile(folder, 1));
    Arrange(spool, 40, 50);

    CompactSpool(folder, 1, 100); // fewer taken records than it keeps: nothing to do
    EXPECT_EQ(LineCount(SpoolFile(folder, 1)), 50u);

    CompactSpool(folder, 1, 5);
    EXPECT_EQ(ReadUntaken(folder, 1).Records, Punches(40, 50));
    EXPECT_EQ(LineCount(SpoolFile(folder, 1)), 15u);

    // Known still: the kept taken records and the untaken ones; the new ones go into the new file.
    std::vector<PushRecord> more = Punches(50, 55);
    more.push_back(Punch(38));
    more.push_back(Punch(45));
    const auto appended = spool.Append(more);
    EXPECT_EQ(appended.Stored, 5u);
    EXPECT_EQ(appended.Duplicates, 2u);
    spool.MakeDurable(appended.Ticket);
    EXPECT_EQ(ReadUntaken(folder, 1).Records, Punches(40, 55));
    EXPECT_EQ(PushSpool(SpoolFile(folder, 1)).Count(), 20u);
}

// A compaction that cannot replace the spool loses and doubles nothing: the spool, its records and
// the taken mark stay as they were, nothing of the attempt is left, the receiver writes on, and a
// later compaction does it where the system allows.
TEST_F(PushSpoolCompactTest, AReplacementTheSystemRefusesLeavesTheSpoolAsItWasForTheNextCompaction)
{
    PushSpool spool(SpoolFile(folder, 1));
    Arrange(spool, 40, 50);
    std::vector<PushRecord> untaken = Punches(40, 50);
    const auto refused = [&](const std::string& how) {
        SCOPED_TRACE(how);
        const std::string before = ReadFile(SpoolFile(folder, 1));
        const std::string taken = ReadFile(TakenFile(folder, 1));
        EXPECT_THROW(CompactSpool(folder, 1, 5), sys::ESystemError);
        EXPECT_EQ(ReadFile(SpoolFile(folder, 1)), before);
        EXPECT_EQ(ReadFile(TakenFile(folder, 1)), taken);
        EXPECT_FALSE(std::filesystem::exists(NextSpoolFile(folder, 1)));
        EXPECT_FALSE(std::filesystem::exists(CompactingFile(folder, 1)));
        EXPECT_EQ(ReadUntaken(folder, 1).Records, untaken);

        const PushRecord fresh = Punch(static_cast<int>(50 + untaken.size()));
        const auto appended = spool.Append({fresh, Punch(3), untaken.front()});
        EXPECT_EQ(appended.Stored, 1u);
        EXPECT_EQ(appended.Duplicates, 2u);
        spool.MakeDurable(appended.Ticket);
        untaken.push_back(fresh);
        EXPECT_EQ(ReadUntaken(folder, 1).Records, untaken);
    };
    {
        const test::ReplacementRefusal refusal(SpoolFile(folder, 1));
        refused("refused as Windows refuses");
    }
    if (!test::ReplacesOpenFiles()) {
        refused("refused by this system");
        return;
    }
    CompactSpool(folder, 1, 5);
    EXPECT_EQ(ReadUntaken(folder, 1).Records, untaken);
    EXPECT_EQ(LineCount(SpoolFile(folder, 1)), 5 + untaken.size());
}

TEST_F(PushSpoolCompactTest, ACompactionKilledAtAnyStepLeavesEachUntakenRecordOnceAndTheTakenOnesKnown)
{
    std::vector<std::string> steps{"1.spool.next", "1.compacting"};
    // A system that refuses to replace an open file stops there: the compaction holds the spool
    // open for its lock while it replaces it.
    if (test::ReplacesOpenFiles())
        steps.insert(steps.end(), {"1.spool", "1.taken"});
    for (const std::string& step : steps) {
        SCOPED_TRACE("killed when " + step + " appeared");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        {
            PushSpool spool(SpoolFile(folder, 1));
            Arrange(spool, 3000, 3200);
        }
        {
            test::FolderEvents events({folder});
            test::ChildProcess compaction({TARVIK_COMPACT_CHILD, folder.string(), "1", "10"});
            ASSERT_TRUE(
                events.WaitFor([&](const std::string& name) { return name == step; }, std::chrono::seconds{120}));
            compaction.Kill();
            compaction.Wait();
        }

        SettleTake(folder, 1, [](std::filesystem::file_time_type) { return false; });
        EXPECT_EQ(ReadUntaken(folder, 1).Records, Punches(3000, 3200));
        EXPECT_FALSE(std::filesystem::exists(NextSpoolFile(folder, 1)));
        EXPECT_FALSE(std::filesystem::exists(CompactingFile(folder, 1)));
        PushSpool spool(SpoolFile(folder, 1));
        const auto again = spool.Append(Punches(2990, 3200));
        EXPECT_EQ(again.Stored, 0u);
        EXPECT_EQ(again.Duplicates, 210u);
    }
}

} // namespace
} // namespace tarvik::push
