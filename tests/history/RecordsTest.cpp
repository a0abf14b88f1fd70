/*
 * Tests of the texts shown for dates, times and move types, and of exporting an operation file's
 * records as CSV. The CSV is written with TRecordsCsv and parsed back with ReadCsv, so quoting and
 * UTF-8 text are checked end to end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "OperationFiles.h"
#include "ProgramFolderFixture.h"
#include "core/DayTime.h"
#include "history/OperationRecords.h"
#include "history/RecordsCsv.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

TEST(RecordsTest, ReadTexts)
{
    const double may7 = EncodeDate(2024, 5, 7);
    EXPECT_EQ(DayMonthYearText(may7), "07/05/2024");
    EXPECT_EQ(IsoDateText(may7), "2024-05-07");
    // Day 0 has no date text.
    EXPECT_EQ(IsoDateText(0), "");
    const struct {
        double time;
        const char* text;
    } times[] = {{0, "00:00"}, {0.354166666666667, "08:30"}, {0.586805555555556, "14:05"}, {0.999999, "23:59"}};
    for (const auto& c : times)
        EXPECT_EQ(HourMinuteText(c.time), c.text) << c.time;
    EXPECT_EQ(MoveTypeText(0), "دخول");
    EXPECT_EQ(MoveTypeText(1), "خروج");
    EXPECT_EQ(MoveTypeText(5), "خروج إضافي");
    // Move types outside the known range get empty text.
    EXPECT_EQ(MoveTypeText(6), "");
    EXPECT_EQ(MoveTypeText(-1), "");
}

TEST(RecordsTest, AnOperationFileAsCsvReadsBackWithArabicAndTimesIntact)
{
    test::ProgramFolderFixture folder;
    const double may7 = EncodeDate(2024, 5, 7);
    // The name holds a comma and quotes, so its CSV field must be quoted and its quotes doubled.
    const std::string path = test::WriteOperationFile(
        folder.common().string(),
        {3,
         "البوابة، \"الشمالية\"",
         41,
         may7 + 0.5,
         {{1042, 0, may7, 0.354166666666667}, {1042, 1, may7, 0.586805555555556}, {7, 9, may7 + 1, 0}}});

    TOperationRecords records;
    ASSERT_EQ(ReadOperationRecords(path, records), "");
    EXPECT_EQ(records.FileName, fs::path(path).filename().string());
    std::ostringstream out;
    TRecordsCsv csv(out);
    for (const TEnrollMovement& move : records.Moves)
        csv.Add(records, move);

    const std::string text = out.str();
    // The CSV starts with a UTF-8 byte-order mark, which is cut off before parsing.
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    const auto rows = test::ReadCsv(text.substr(3));
    using Row = std::vector<std::string>;
    // A header row plus one row for each of the three movements.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0],
              (Row{"DeviceId", "DeviceName", "OperId", "EmpId", "MoveType", "MoveTypeText", "MoveDate", "MoveTime"}));
    EXPECT_EQ(rows[1], (Row{"3", "البوابة، \"الشمالية\"", "41", "1042", "0", "دخول", "2024-05-07", "08:30"}));
    EXPECT_EQ(rows[2], (Row{"3", "البوابة، \"الشمالية\"", "41", "1042", "1", "خروج", "2024-05-07", "14:05"}));
    EXPECT_EQ(rows[3], (Row{"3", "البوابة، \"الشمالية\"", "41", "7", "9", "", "2024-05-08", "00:00"}));
}

} // namespace
} // namespace tarvik
