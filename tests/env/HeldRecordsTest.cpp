/*
 * Checks that records held back for a device number are written to that device's held-records file
 * and read back in order. Each record must come back with a 19-character time, its reason, and its
 * fields unchanged, even when the fields hold tabs, backslashes or line breaks. A hand-written
 * line with a malformed escape is taken as it stands.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EnvTestSupport.h"
#include "env/HeldRecords.h"
#include "env/ProgramFolder.h"

namespace tarvik {
namespace {

TEST(HeldRecordsTest, ReadsBackWhatWasHeldWithItsRawFieldsIntact)
{
    test::ProgramFolderFixture folder;
    GetProgramFolder(true);
    EXPECT_TRUE(ReadHeldRecords(7).empty());
    // The fields include a tab, a backslash and a line break, the characters a one-line-per-record
    // file has to escape so each record stays on one line.
    AppendHeldRecords(7, {{"employee number is not a number", {{"UserId", "A\t12\\x"}, {"Time", "2024-05-07 08:30"}}},
                          {"date does not exist", {{"UserId", "44"}, {"Note", "Reason=\n"}}}});

    const auto lines = ReadHeldRecords(7);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].When.size(), 19u);
    EXPECT_EQ(lines[0].Record.Reason, "employee number is not a number");
    using Fields = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(lines[0].Record.Fields, (Fields{{"UserId", "A\t12\\x"}, {"Time", "2024-05-07 08:30"}}));
    EXPECT_EQ(lines[1].Record.Reason, "date does not exist");
    EXPECT_EQ(lines[1].Record.Fields, (Fields{{"UserId", "44"}, {"Note", "Reason=\n"}}));

    // A hand-edited line with a broken escape reads as it stands.
    std::ofstream(HeldRecordsFilePath(7), std::ios::app) << "2024-05-08 10:00:00\tReason=x\tUserId=\\xZZ\n";
    EXPECT_EQ(ReadHeldRecords(7).back().Record.Fields, (Fields{{"UserId", "\\xZZ"}}));
}

} // namespace
} // namespace tarvik
