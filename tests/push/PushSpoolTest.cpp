/*
 * Tests PushSpool, which appends punch records to a tab-separated file and keeps each one only
 * once. Append checks each record against the lines already in the file and against the rest of
 * its own batch, and reports Stored and Duplicates. It also returns a Ticket, which MakeDurable
 * takes afterwards. A reopened spool reads its keys back from the file. It cuts a torn last line,
 * serves many threads at once, and throws when its folder cannot be written.
 */
#include <gtest/gtest.h>

#include <thread>

#include "TempFiles.h"
#include "push/PushSpool.h"

namespace tarvik::push {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Puts `second` into the 08 hour: minutes are second / 60 % 60 and seconds are second % 60, so
// second 9 gives "2024-05-07 08:00:09".
PushRecord Punch(int pin, int second, int status = 0, int verify = 1)
{
    // The formatted time has 19 characters, plus the terminating null.
    char time[20];
    std::snprintf(time, sizeof time, "2024-05-07 08:%02d:%02d", second / 60 % 60, second % 60);
    return {std::to_string(pin), time, status, verify, 0};
}

class PushSpoolTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path spool = dir.path() / "3.spool";
};

TEST_F(PushSpoolTest, StoresEachPunchOnceAgainstTheSpoolAndTheBatch)
{
    WriteFile(spool, "5\t2024-05-07 08:00:09\t0\t1\t0\n");
    {
        PushSpool s(spool);
        const auto first = s.Append({Punch(1, 1), Punch(2, 1), Punch(1, 1, 0, 15), Punch(1, 1, 1)});
        EXPECT_EQ(first.Stored, 3u); // the second (1, 1, 0) differs only in the verify mode
        EXPECT_EQ(first.Duplicates, 1u);
        s.MakeDurable(first.Ticket);

        // Punch(2, 1) was stored by the first batch, and Punch(5, 9) matches the line that was in
        // the file before it was opened, so only pin 3 is new.
        const auto again = s.Append({Punch(2, 1), Punch(5, 9), Punch(3, 1)});
        EXPECT_EQ(again.Stored, 1u);
        EXPECT_EQ(again.Duplicates, 2u);
        s.MakeDurable(again.Ticket);
        EXPECT_EQ(s.Count(), 5u);
    }
    // The line from before is followed by the stored records in the order they were appended; the
    // duplicate with verify mode 15 leaves no line.
    EXPECT_EQ(ReadFile(spool), "5\t2024-05-07 08:00:09\t0\t1\t0\n"
                               "1\t2024-05-07 08:00:01\t0\t1\t0\n"
                               "2\t2024-05-07 08:00:01\t0\t1\t0\n"
                               "1\t2024-05-07 08:00:01\t1\t1\t0\n"
                               "3\t2024-05-07 08:00:01\t0\t1\t0\n");

    PushSpool reopened(spool);
    EXPECT_EQ(reopened.Count(), 5u);
    // The new spool rebuilds its keys from the file, so both records are already known.
    EXPECT_EQ(reopened.Append({Punch(1, 1, 1), Punch(5, 9)}).Stored, 0u);
}

// One employee under PINs with and without leading zeros is one person; seconds tell punches apart.
TEST_F(PushSpoolTest, KnowsAPunchByTheEmployeeItNamesAndItsMomentToTheSecond)
{
    WriteFile(spool, "007\t2024-05-07 08:00:09\t0\t1\t0\n");
    PushSpool s(spool);
    const PushRecord zeros{"0007", "2024-05-07 08:00:09", 0, 15, 0};
    const PushRecord plain{"7", "2024-05-07 08:00:09", 0, 1, 0};
    const PushRecord nextSecond{"7", "2024-05-07 08:00:10", 0, 1, 0};
    const PushRecord letters{"A7", "2024-05-07 08:00:09", 0, 1, 0};
    const PushRecord lettersAgain{"A07", "2024-05-07 08:00:09", 0, 1, 0};
    const auto appended = s.Append({zeros, plain, nextSecond, letters, lettersAgain});
    EXPECT_EQ(appended.Stored, 3u); // the next second, and the two PINs with letters, kept as they stand
    EXPECT_EQ(appended.Duplicates, 2u);
    s.MakeDurable(appended.Ticket);
    EXPECT_EQ(ReadFile(spool), "007\t2024-05-07 08:00:09\t0\t1\t0\n"
                               "7\t2024-05-07 08:00:10\t0\t1\t0\n"
                               "A7\t2024-05-07 08:00:09\t0\t1\t0\n"
                               "A07\t2024-05-07 08:00:09\t0\t1\t0\n");
    // "07" at 08:00:10 matches the stored "7" at that second, so "00" is the one record stored.
    EXPECT_EQ(PushSpool(spool).Append({{"00", "2024-05-07 08:00:10", 0, 1, 0}, {"07", "2024-05-07 08:00:10", 0, 1, 0}})
                  .Stored,
              1u);
}

TEST_F(PushSpoolTest, CutsATornLastLineThatWasNeverAcknowledged)
{
    // The second line has no newline, so it was never completed and must be dropped when the spool
    // opens.
    WriteFile(spool, "1\t2024-05-07 08:00:01\t0\t1\t0\n2\t2024-05-07 08:0");
    PushSpool s(spool);
    EXPECT_EQ(s.Count(), 1u);
    EXPECT_EQ(ReadFile(spool), "1\t2024-05-07 08:00:01\t0\t1\t0\n");
    const auto appended = s.Append({Punch(2, 1)});
    s.MakeDurable(appended.Ticket);
    EXPECT_EQ(ReadFile(spool), "1\t2024-05-07 08:00:01\t0\t1\t0\n2\t2024-05-07 08:00:01\t0\t1\t0\n");
}

TEST_F(PushSpoolTest, ManyWritersAtOnceEachGetTheirRecordsDurableExactlyOnce)
{
    PushSpool s(spool);
    // Pins are 1000 * w + b, different for every batch, so 8 * 40 * 25 = 8000 records are stored,
    // and none are lost or doubled.
    constexpr int kWriters = 8, kBatches = 40, kPerBatch = 25;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int b = 0; b < kBatches; ++b) {
                std::vector<PushRecord> batch;
                for (int i = 0; i < kPerBatch; ++i)
                    batch.push_back(Punch(1000 * w + b, i));
                batch.push_back(Punch(1000 * w + b, 0)); // repeated within the batch
                const auto appended = s.Append(batch);
                ASSERT_EQ(appended.Stored, static_cast<std::size_t>(kPerBatch));
                s.MakeDurable(appended.Ticket);
            }
        });
    for (auto& t : writers)
        t.join();
    EXPECT_EQ(s.Count(), static_cast<std::size_t>(kWriters * kBatches * kPerBatch));
    const std::string text = ReadFile(spool);
    // Every stored record is exactly one line of the file.
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), s.Count());
}

TEST_F(PushSpoolTest, AFolderThatCannotBeWrittenIsAClearError)
{
    // The parent folder does not exist, so the constructor cannot create the spool and throws.
    EXPECT_THROW(PushSpool(dir.path() / "missing" / "3.spool"), std::system_error);
}

} // namespace
} // namespace tarvik::push
