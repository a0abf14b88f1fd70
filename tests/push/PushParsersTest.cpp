/*
 * Tests the parsers of what a pushing terminal sends: attendance upload bodies, record times,
 * command result bodies and request targets. Each parser is fed good input with its allowed
 * variations (CRLF, blank lines, extra fields, parameter order) and broken input. For broken input
 * the tests check that the whole input is refused, with the 1-based number of the first bad line
 * where there is one.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "push/PushBody.h"
#include "push/PushQuery.h"
#include "push/PushRecord.h"

namespace tarvik::push {
namespace {

TEST(AttendanceBody, ReadsTheRecordsOfAnUpload)
{
    // Lines may end in "\n" or "\r\n", and blank lines are skipped. Only the first five fields
    // count, and a missing or empty work code reads as 0. The PIN is kept as text, so 4000000000
    // fits even though it exceeds a 32-bit integer.
    const AttendanceBody body = ParseAttendanceBody("17\t2024-05-07 14:30:59\t0\t1\t0\t0\t0\r\n"
                                                    "\n"
                                                    "A-9\t2024-02-29 00:00:00\t5\t15\t\t\t\t1\t36.5\t10800\tZXh0cmE=\n"
                                                    "4000000000\t2024-12-31 23:59:59\t1\t25");
    ASSERT_EQ(body.ErrorLine, 0u) << body.Error;
    ASSERT_EQ(body.Records.size(), 3u);
    EXPECT_EQ(body.Records[0], (PushRecord{"17", "2024-05-07 14:30:59", 0, 1, 0}));
    EXPECT_EQ(body.Records[1], (PushRecord{"A-9", "2024-02-29 00:00:00", 5, 15, 0}));
    EXPECT_EQ(body.Records[2], (PushRecord{"4000000000", "2024-12-31 23:59:59", 1, 25, 0}));
    EXPECT_TRUE(ParseAttendanceBody("").Records.empty());
}

TEST(AttendanceBody, RefusesTheWholeBodyAtItsFirstWrongLine)
{
    // Each bad line is put fourth: good, an empty CRLF line, good, bad, good. ErrorLine 4 shows
    // that the empty line is counted too. Records coming back empty shows that one bad line drops
    // the good lines around it.
    const std::string good = "1\t2024-05-07 14:30:59\t0\t1\t0\n";
    struct Case {
        std::string line;
        const char* error;
    };
    const Case cases[] = {
        {"1\t2024-05-07 14:30:59\t0", "too few fields"},
        {"\t2024-05-07 14:30:59\t0\t1", "bad PIN"},
        {"1\x01\t2024-05-07 14:30:59\t0\t1", "bad PIN"},
        {std::string(33, '7') + "\t2024-05-07 14:30:59\t0\t1", "bad PIN"},
        {"1\t2024-02-30 10:00:00\t0\t1", "bad time"},
        {"1\t2023-02-29 10:00:00\t0\t1", "bad time"},
        {"1\t2024-05-07 24:00:00\t0\t1", "bad time"},
        {"1\t2024-05-07T14:30:59\t0\t1", "bad time"},
        {"1\t2024-5-7 14:30:59\t0\t1", "bad time"},
        {"1\t2024-05-07 14:30:59\t-1\t1", "bad status"},
        {"1\t2024-05-07 14:30:59\t\t1", "bad status"},
        {"1\t2024-05-07 14:30:59\t0x1\t1", "bad status"},
        {"1\t2024-05-07 14:30:59\t9999999999\t1", "bad status"},
        {"1\t2024-05-07 14:30:59\t0\tfinger", "bad verify mode"},
        {"1\t2024-05-07 14:30:59\t0\t1\tw", "bad work code"},
    };
    for (const Case& c : cases) {
        // The cases cover a PIN that is empty, holds a control byte or is 33 characters long, and
        // times that fail the calendar (30 February, 29 February 2023, hour 24) or the fixed
        // zero-padded form. Status is refused when negative, empty, hex or too large.
        const AttendanceBody body = ParseAttendanceBody(good + "\r\n" + good + c.line + "\n" + good);
        EXPECT_EQ(body.ErrorLine, 4u) << c.line;
        EXPECT_EQ(body.Error, c.error) << c.line;
        EXPECT_TRUE(body.Records.empty()) << c.line;
    }
}

// The one reader of a record time: the upload's check, the spool's import and the backfill's period.
TEST(RecordTime, TakesACalendarMomentInTheFixedFormOnly)
{
    // IsRecordTime must agree with ParseRecordTime on every case. Years before 1900 are refused,
    // and so is any trailing text, even after a tab.
    struct Case {
        const char* text;
        std::optional<std::array<int, 6>> moment;
    };
    const Case cases[] = {
        {"2024-05-07 14:30:59", std::array{2024, 5, 7, 14, 30, 59}},
        {"2024-02-29 00:00:00", std::array{2024, 2, 29, 0, 0, 0}},
        {"1900-01-01 23:59:59", std::array{1900, 1, 1, 23, 59, 59}},
        {"2023-02-29 00:00:00", std::nullopt},
        {"2024-02-30 10:00:00", std::nullopt},
        {"2024-05-07 24:00:00", std::nullopt},
        {"2024-05-07 23:60:00", std::nullopt},
        {"2024-05-07 23:59:60", std::nullopt},
        {"1899-12-31 23:59:59", std::nullopt},
        {"2024-5-07 14:30:59", std::nullopt},
        {"2024-05-07T14:30:59", std::nullopt},
        {"2024-05-07 14:30:59\tREBOOT", std::nullopt},
        {"2024-05-07 14:30:5x", std::nullopt},
        {"2024-05-07", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto m = ParseRecordTime(c.text);
        ASSERT_EQ(m.has_value(), c.moment.has_value()) << c.text;
        EXPECT_EQ(IsRecordTime(c.text), c.moment.has_value()) << c.text;
        if (m)
            EXPECT_EQ((std::array{m->Year, m->Month, m->Day, m->Hour, m->Minute, m->Second}), *c.moment) << c.text;
    }
}

TEST(CommandResults, ReadsEachLineAndRefusesABrokenOne)
{
    // Each line is "&"-joined key=value pairs in any order. ID must be present and not empty, and
    // Return must be an integer. CMD may be absent. A broken second line gives ErrorLine 2 and
    // drops the good first line as well.
    const CommandResults results =
        ParseCommandResults("ID=7&Return=0&CMD=DATA QUERY\nID=8&Return=-1002&CMD=CLEAR LOG\r\n\nReturn=-1&ID=x9");
    ASSERT_EQ(results.ErrorLine, 0u);
    ASSERT_EQ(results.Results.size(), 3u);
    EXPECT_EQ(results.Results[0].Id, "7");
    EXPECT_EQ(results.Results[0].Command, "DATA QUERY");
    EXPECT_EQ(results.Results[1].Return, -1002);
    EXPECT_EQ(results.Results[2].Id, "x9");
    EXPECT_EQ(results.Results[2].Return, -1);

    for (const char* broken : {"Return=0&CMD=LOG", "ID=1&Return=ok", "ID=1", "ID=&Return=0"}) {
        const CommandResults r = ParseCommandResults(std::string("ID=1&Return=0\n") + broken);
        EXPECT_EQ(r.ErrorLine, 2u) << broken;
        EXPECT_TRUE(r.Results.empty()) << broken;
    }
}

TEST(RequestTarget, SplitsThePathAndDecodesParametersInAnyOrder)
{
    // The query is percent-decoded and "+" becomes a space. A name without "=" is present with an
    // empty value. When a name repeats, the first value is kept. Empty pairs from "&&" are
    // skipped, and names match case-sensitively.
    const auto target = ParseTarget("/iclock/cdata?table=ATTLOG&Stamp=99&SN=CQ%2047+X&options&SN=second&&");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->Path, "/iclock/cdata");
    EXPECT_EQ(target->Param("SN"), "CQ 47 X");
    EXPECT_EQ(target->Param("table"), "ATTLOG");
    EXPECT_EQ(target->Param("Stamp"), "99");
    EXPECT_EQ(target->Param("options"), "");
    EXPECT_TRUE(target->Params.count("options"));
    EXPECT_EQ(target->Param("sn"), ""); // names as written
    EXPECT_EQ(ParseTarget("/iclock/ping")->Params.size(), 0u);

    // Refused: an empty target, a path without a leading slash, and a percent escape that is cut
    // short or not hex, in the query or in the path.
    for (const char* broken : {"", "iclock/cdata", "/iclock/cdata?SN=%4", "/iclock/cdata?SN=%zz", "/a%2?x=1"})
        EXPECT_FALSE(ParseTarget(broken)) << broken;
}

} // namespace
} // namespace tarvik::push
