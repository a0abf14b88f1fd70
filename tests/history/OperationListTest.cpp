/*
 * Tests listing the operation files of a folder into summaries. They cover the order of the list,
 * damaged and temporary files, a cache keyed on a file's size and time, per-day counts read from
 * the records as they stream, and the 30-day chart of punches per device with its silent devices.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "OperationFiles.h"
#include "ProgramFolderFixture.h"
#include "core/DayTime.h"
#include "env/CodePage.h"
#include "env/PackedFile.h"
#include "history/DailyPunches.h"
#include "history/OperationList.h"
#include "history/OperationRecords.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;

// Opening without append truncates, so this replaces the file's whole content.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a program folder with an empty Imported folder inside its common folder, made in
// the constructor.
class OperationListTest : public testing::Test {
protected:
    std::string imported() const { return (folder.common() / "Imported").string(); }
    OperationListTest() { fs::create_directories(imported()); }

    test::ProgramFolderFixture folder;
    // A day number as a double; fractions of it are times of day.
    const double may7 = EncodeDate(2024, 5, 7);
};

TEST_F(OperationListTest, ListsEveryDevicesFilesNewestFirstWithDamagedOnesMarkedAndUnfinishedOnesLeftOut)
{
    const std::string gate =
        test::WriteOperationFile(imported(), {1, "البوابة الرئيسية", 7, may7 + 0.5, test::Punches(1042, may7, 3)});
    // One punch on the day before and one on may7 at 18:00, so this operation spans two days.
    auto storeMoves = test::Punches(17, may7 - 1, 1);
    storeMoves.emplace_back(18, 1, may7, 0.75);
    test::WriteOperationFile(imported(), {2, "المستودع", 8, may7 + 1.25, storeMoves});
    // A name outside the code page: the document goes as UTF-8 behind a byte-order mark.
    const std::string hall = test::WriteOperationFile(imported(), {3, "قاعة 東", 9, may7 + 2, {}});
    PackedContents contents;
    // An empty return means the packed file was read.
    ASSERT_EQ(ReadPackedFile(hall, kPackedTag, 0, contents), "");
    ASSERT_EQ(contents.Data.substr(0, 3), kUtf8Bom);
    // Written after the three operations, this unreadable file is expected at the head of the
    // list, with OperId 0 and an error naming HC7.
    WriteBytes(fs::path(imported()) / "D9_2024-05-01_10-00.edf", "not a packed file at all");
    // A file still being written has a hidden temporary name until it is complete.
    WriteBytes(fs::path(imported()) / ".D1_2024-05-09_10-00.edf.Ab12Cd", ReadBytes(gate));
    // Not an .edf file, so it is not listed.
    WriteBytes(fs::path(imported()) / "notes.txt", "");

    TOperationCache cache;
    std::vector<std::pair<std::size_t, std::size_t>> reports;
    // Every progress report is kept as (done, total). The callback always returns true.
    const auto list = ListOperations(imported(), cache, [&](std::size_t done, std::size_t total) {
        reports.emplace_back(done, total);
        return true;
    });

    // Three good files and the damaged one; the temporary file and notes.txt are not counted.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].FileName, "D9_2024-05-01_10-00.edf");
    EXPECT_THAT(list[0].Error, HasSubstr("HC7"));
    EXPECT_THAT(list, ElementsAre(Field(&TOperationSummary::OperId, 0), Field(&TOperationSummary::OperId, 9),
                                  Field(&TOperationSummary::OperId, 8), Field(&TOperationSummary::OperId, 7)));
    EXPECT_EQ(list[1].DeviceName, "قاعة 東");
    EXPECT_EQ(list[1].Error, "");
    const TOperationSummary& store = list[2];
    EXPECT_EQ(store.DeviceId, 2);
    EXPECT_EQ(store.DeviceName, "المستودع");
    EXPECT_EQ(store.Records, 2);
    // Written at may7 + 1.25: the date is may7 + 1 and the time is 0.25.
    EXPECT_EQ(store.OperDate, may7 + 1);
    EXPECT_DOUBLE_EQ(store.OperTime, 0.25);
    EXPECT_EQ(store.FirstMoveDate, may7 - 1);
    EXPECT_EQ(store.LastMoveDate, may7);
    EXPECT_DOUBLE_EQ(store.LastMoveTime, 0.75);
    EXPECT_FALSE(store.DaysKnown); // two days: only the records tell how many on each
    EXPECT_EQ(list[3].FileName, fs::path(gate).filename().string());
    EXPECT_TRUE(list[3].DaysKnown);
    // Days are (day number, punches) pairs; all three punches fall on may7.
    EXPECT_THAT(list[3].Days, ElementsAre(std::make_pair(static_cast<int32_t>(may7), 3)));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(std::size_t{4}, std::size_t{4}));
}

TEST_F(OperationListTest, TheHeaderIsReadWithoutTheRecords)
{
    // Twenty thousand records make a file large enough that cutting it in half leaves the header
    // whole.
    const std::string path =
        test::WriteOperationFile(imported(), {4, "البوابة", 12, may7 + 0.5, test::Punches(5, may7, 20000)});
    // The records' end is lost: the header still reads, the records do not.
    fs::resize_file(path, fs::file_size(path) / 2);

    const TOperationSummary summary = ReadOperationSummary(path);
    EXPECT_EQ(summary.Error, "");
    EXPECT_EQ(summary.OperId, 12);
    // The count comes from the header's total, not from the records that are cut off.
    EXPECT_EQ(summary.Records, 20000);
    TOperationRecords records;
    EXPECT_NE(ReadOperationRecords(path, records), "");
}

TEST_F(OperationListTest, DaysAreCountedFromTheRecordsAsTheyStreamBy)
{
    // Many pieces of payload, so that members are cut between them; a name in UTF-8 and one that
    // holds the member's name itself.
    std::vector<TEnrollMovement> moves;
    // Employee d punches 7000 + d times on day d, so each day's count can be told apart.
    for (int day = 0; day < 3; ++day)
        for (const TEnrollMovement& move : test::Punches(day, may7 + day, 7000 + day))
            moves.push_back(move);
    // The second name contains text a member name could match; a search over the raw text would
    // count it wrongly.
    for (const char* name : {"قاعة 東", "\"MoveDate\":1,"}) {
        const std::string path = test::WriteOperationFile(imported(), {4, name, 12, may7, moves});
        std::vector<std::pair<int32_t, int32_t>> days;
        ASSERT_EQ(CountOperationDays(path, days), "");
        const auto first = static_cast<int32_t>(may7);
        EXPECT_THAT(days, ElementsAre(std::make_pair(first, 7000), std::make_pair(first + 1, 7001),
                                      std::make_pair(first + 2, 7002)));
    }
    std::vector<std::pair<int32_t, int32_t>> days;
    // A missing file gives an error, not an empty count.
    EXPECT_NE(CountOperationDays((fs::path(imported()) / "missing.edf").string(), days), "");
}

// Once a summary is cached, it is reused while the file keeps both its size and its write time.
TEST_F(OperationListTest, TheCacheHoldsWhileTheFileKeepsItsSizeAndTime)
{
    const std::string path = test::WriteOperationFile(imported(), {4, "البوابة", 12, may7, test::Punches(5, may7, 3)});
    TOperationCache cache;
    ASSERT_EQ(ListOperations(imported(), cache).at(0).OperId, 12);

    // Changed in place with its size and time kept: the cache's summary stands.
    const auto changed = fs::last_write_time(path);
    std::string bytes = ReadBytes(path);
    // Damages the file's first byte without changing its length.
    bytes[0] = 'X';
    WriteBytes(path, bytes);
    // Putting the old time back makes the file look unchanged to the cache.
    fs::last_write_time(path, changed);
    EXPECT_EQ(ListOperations(imported(), cache).at(0).OperId, 12);

    // A new time: read afresh.
    fs::last_write_time(path, changed + std::chrono::seconds(5));
    const auto list = ListOperations(imported(), cache);
    // Read afresh, the damaged file gives OperId 0 and an error.
    EXPECT_EQ(list.at(0).OperId, 0);
    EXPECT_NE(list.at(0).Error, "");
}

TEST_F(OperationListTest, PunchesPerDayOfEachDeviceAndTheDevicesThatFellSilent)
{
    // Today as a whole day number; day(k) is k days back.
    const auto today = static_cast<int32_t>(std::floor(Now()));
    const auto day = [&](int back) { return static_cast<double>(today - back); };
    test::WriteOperationFile(imported(), {1, "البوابة", 1, day(3) + 0.5, test::Punches(1, day(3), 5)});
    // Three punches two days back and four one day back: one operation over two days.
    auto twoDays = test::Punches(2, day(2), 3);
    for (const TEnrollMovement& move : test::Punches(3, day(1), 4))
        twoDays.push_back(move);
    test::WriteOperationFile(imported(), {1, "البوابة الرئيسية", 2, day(0) + 0.5, twoDays});
    // The terminal's last punches are ten days back, although the operation was saved nine days
    // back.
    test::WriteOperationFile(imported(), {2, "المستودع", 3, day(9) + 0.5, test::Punches(4, day(10), 2)});
    test::WriteOperationFile(imported(), {3, "القاعة", 4, day(0) + 0.6, test::Punches(5, day(0), 1)});
    // Older than the chart's 30 days: not counted.
    test::WriteOperationFile(imported(), {3, "القاعة", 5, day(40), test::Punches(6, day(40), 9)});

    TOperationCache cache;
    auto list = ListOperations(imported(), cache);
    // The first pass counts only operations whose days are known from their headers.
    const TPunchesPerDay unlearnt = PunchesPerDay(list, today);
    // Reads the records of operations from the chart's first day on and keeps what is learnt in
    // the cache.
    LearnDays(imported(), list, unlearnt.FirstDay, cache);
    const TPunchesPerDay punches = PunchesPerDay(list, today);

    // Thirty days ending today: index 29 is today and index 29 - k is k days back.
    EXPECT_EQ(punches.FirstDay, today - 29);
    ASSERT_EQ(punches.Devices.size(), 3u);
    std::vector<int64_t> gate(30), store(30), hall(30);
    gate[29 - 3] = 5;
    gate[29 - 2] = 3;
    gate[29 - 1] = 4;
    store[29 - 10] = 2;
    hall[29] = 1;
    EXPECT_EQ(punches.Devices[0].DeviceName, "البوابة الرئيسية"); // its newest operation's name
    EXPECT_EQ(punches.Devices[0].PerDay, gate);
    EXPECT_EQ(punches.Devices[1].PerDay, store);
    EXPECT_EQ(punches.Devices[2].PerDay, hall);
    // Before the records were read, the operation over two days was left out.
    EXPECT_EQ(unlearnt.Devices.at(0).PerDay[29 - 1], 0);
    // What was learnt is kept: a second listing from the cache knows it.
    EXPECT_EQ(PunchesPerDay(ListOperations(imported(), cache), today).Devices.at(0).PerDay, gate);

    const auto silent = SilentDevices(punches);
    // Only device 2 counts as silent with the default threshold; its last punch was ten days back.
    ASSERT_EQ(silent.size(), 1u);
    EXPECT_EQ(silent[0].DeviceId, 2);
    // With 11 passed, ten quiet days are not enough.
    EXPECT_THAT(SilentDevices(punches, 11), IsEmpty());
    // How long ago each terminal last punched, counted back from the period's last day.
    EXPECT_EQ(DaysSinceLastPunch(silent[0]), 10);
    EXPECT_EQ(DaysSinceLastPunch(punches.Devices[0]), 1);
    EXPECT_EQ(DaysSinceLastPunch(punches.Devices[2]), 0);
    // A device with no punches in the period gives its full length of 30.
    EXPECT_EQ(DaysSinceLastPunch(TDevicePunches{4, "", std::vector<int64_t>(30)}), 30);
}

} // namespace
} // namespace tarvik
