/*
 * Tests how an enroll operation is written to and read from JSON: a header of device and operation
 * fields followed by a Data array of movements. Fixture builds an operation with two movements
 * whose texts need escaping. The tests check the exact text, WriteJSon's split of that text into
 * pieces, a strict parse and read-back, and what FromJSonStr does with missing data, broken text
 * and raw line breaks. Dates and times from EncodeDate and EncodeTime are written as day numbers
 * (2024-04-30 is 45412, the next day 45413) and fractions of a day.
 */
#include "core/EnrollOperation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/DayTime.h"

namespace tarvik {
namespace {

// An operation with texts that need escaping: Arabic, a quote, a backslash, a line break and NUL.
TEnrollOperation Fixture()
{
    // The constructor argument becomes DeviceID, written as "DeviceId":3.
    TEnrollOperation op(3);
    op.DeviceName = "البوابة \"الرئيسية\"";
    op.DeviceGuid = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
    op.OperId = 42;
    op.OperGuid = "{00000000-0000-0000-0000-000000000001}";
    op.OperDate = EncodeDate(2024, 5, 1);
    op.OperTime = EncodeTime(8, 30, 0);
    op.OperHostName = "C:\\host";
    op.OperTotalEnrolls = 2;
    op.OperFirstMoveDate = EncodeDate(2024, 4, 30);
    op.OperFirstMoveTime = EncodeTime(14, 5, 0);
    op.OperLastMoveDate = EncodeDate(2024, 5, 1);
    op.OperLastMoveTime = EncodeTime(8, 30, 0);
    // The length argument keeps the embedded NUL and the "c" after it, which a plain literal would
    // cut off.
    op.OperNote = std::string("a\nb\0c", 5);
    op.AddMovement(17, 0, EncodeDate(2024, 4, 30), EncodeTime(14, 5, 0));
    // A negative employee id is written unchanged, as -5.
    op.AddMovement(-5, 1, EncodeDate(2024, 5, 1), EncodeTime(8, 30, 0));
    return op;
}

TEST(EnrollOperation, WritesTheDocumentExactly)
{
    EXPECT_EQ(Fixture().AsJSonStr(),
              "{\"DeviceId\":3,\"DeviceName\":\"البوابة \\\"الرئيسية\\\"\","
              "\"DeviceGuid\":\"{6F9619FF-8B86-D011-B42D-00C04FC964FF}\",\"OperId\":42,"
              "\"OperGuid\":\"{00000000-0000-0000-0000-000000000001}\",\"OperDate\":45413,"
              "\"OperTime\":0.354166666666667,\"OperUser\":0,\"OperHostName\":\"C:\\\\host\","
              "\"OperTotalEnrolls\":2,\"OperFirstMoveDate\":45412,\"OperFirstMoveTime\":0.586805555555556,"
              "\"OperLastMoveDate\":45413,\"OperLastMoveTime\":0.354166666666667,\"OperNote\":\"a\\nb\\u0000c\","
              "\"Data\":[{\"EmpId\":17,\"MoveType\":0,\"MoveDate\":45412,\"MoveTime\":0.586805555555556},"
              "{\"EmpId\":-5,\"MoveType\":1,\"MoveDate\":45413,\"MoveTime\":0.354166666666667}]}");
}

// The pieces make the document; each but the last holds at least the size asked for and ends
// after a movement, so the header's texts stay whole in the first.
TEST(EnrollOperation, ItsDocumentInPiecesIsTheWholeDocument)
{
    TEnrollOperation op = Fixture();
    // 5000 more movements make the document long enough to split many times; their times step
    // through a day one minute at a time ((i % 1440) / 1440).
    for (int i = 0; i < 5000; ++i)
        op.AddMovement(1000 + i, i % 2, EncodeDate(2024, 5, 2), (i % 1440) / 1440.0);
    const std::string whole = op.AsJSonStr();
    // A size of 1 forces a piece after every movement, 500 and 65536 fall in between, and twice
    // the whole length must give a single piece.
    for (const std::size_t size : {std::size_t{1}, std::size_t{500}, std::size_t{65536}, whole.size() * 2}) {
        std::vector<std::string> pieces;
        // The callback receives the piece as a string reference; moving from it takes the text
        // without a copy.
        op.WriteJSon([&](std::string& piece) { pieces.push_back(std::move(piece)); }, size);
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            joined += pieces[i];
            if (i + 1 < pieces.size()) {
                EXPECT_GE(pieces[i].size(), size);
                // Every piece except the last ends on a movement's closing brace.
                EXPECT_EQ(pieces[i].back(), '}') << size;
            }
        }
        EXPECT_EQ(joined, whole) << size;
        if (size == 1)
            EXPECT_EQ(pieces.size(), op.Count() + 1); // one after each movement, then the end
        if (size > whole.size())
            EXPECT_EQ(pieces.size(), 1u);
    }
}

TEST(EnrollOperation, AnEmptyOperationHasAnEmptyDataArray)
{
    // A zeroed operation still writes every key, in the same order as a filled one.
    EXPECT_EQ(TEnrollOperation(0).AsJSonStr(),
              R"({"DeviceId":0,"DeviceName":"","DeviceGuid":"","OperId":0,"OperGuid":"","OperDate":0,)"
              R"("OperTime":0,"OperUser":0,"OperHostName":"","OperTotalEnrolls":0,"OperFirstMoveDate":0,)"
              R"("OperFirstMoveTime":0,"OperLastMoveDate":0,"OperLastMoveTime":0,"OperNote":"","Data":[]})");
}

TEST(EnrollOperation, ItsDocumentIsStrictJsonAndReadsBackTheSame)
{
    const TEnrollOperation written = Fixture();
    const std::string text = written.AsJSonStr();
    const auto strict = nlohmann::json::parse(text); // throws on raw control characters
    EXPECT_EQ(strict["OperNote"].get<std::string>(), written.OperNote);

    TEnrollOperation read(0);
    ASSERT_TRUE(read.FromJSonStr(text));
    // Writing again what was read gives the identical text, so reading keeps every field and
    // movement that is written.
    EXPECT_EQ(read.AsJSonStr(), text);
}

TEST(EnrollOperation, ReadingAppendsAfterExistingMovements)
{
    TEnrollOperation op(0);
    op.AddMovement(1, 0, 1, 0);
    // FromJSonStr appends the fixture's two movements after the one already there instead of
    // clearing them, which gives 3.
    ASSERT_TRUE(op.FromJSonStr(Fixture().AsJSonStr()));
    ASSERT_EQ(op.Count(), 3u);
    EXPECT_EQ(op[0].EmpId, 1);
    EXPECT_EQ(op[1].EmpId, 17);
    EXPECT_EQ(op[2].EmpId, -5);
    EXPECT_EQ(op[2].MoveType, 1);
}

TEST(EnrollOperation, WithoutDataTheHeaderIsReadButTheResultIsFalse)
{
    // The cases are no Data key, Data as an object and Data as null; each returns false.
    for (const char* data : {"", R"(,"Data":{})", R"(,"Data":null)"}) {
        TEnrollOperation op(9);
        EXPECT_FALSE(op.FromJSonStr(std::string(R"({"DeviceId":4,"OperId":2.5,"OperNote":12)") + data + "}"));
        EXPECT_EQ(op.DeviceID, 4);
        // Although the result is false, the header is kept: 2.5 reads as the integer 2 and the
        // number 12 reads as the text "12".
        EXPECT_EQ(op.OperId, 2);
        EXPECT_EQ(op.OperNote, "12");
        EXPECT_EQ(op.Count(), 0u);
    }
}

TEST(EnrollOperation, TextThatIsNotJsonChangesNothing)
{
    TEnrollOperation op = Fixture();
    const std::string before = op.AsJSonStr();
    // The truncated text does not parse, and the written text afterwards equals the text before,
    // so a parse failure touches no field. A missing Data array, by contrast, still reads the
    // header.
    EXPECT_FALSE(op.FromJSonStr("{\"DeviceId\":1,"));
    EXPECT_EQ(op.AsJSonStr(), before);
}

TEST(EnrollOperation, ReadsDocumentsWithRawLineBreaksInTexts)
{
    TEnrollOperation op(0);
    // The note holds an unescaped CR LF, EmpId is the text "7" and MoveTime is absent; they read
    // as that text, 7 and 0.
    ASSERT_TRUE(op.FromJSonStr("{\"OperNote\":\"first\r\nsecond\",\"Data\":[{\"EmpId\":\"7\",\"MoveDate\":45413}]}"));
    EXPECT_EQ(op.OperNote, "first\r\nsecond");
    ASSERT_EQ(op.Count(), 1u);
    EXPECT_EQ(op[0].EmpId, 7);
    EXPECT_EQ(op[0].MoveDate, 45413);
    EXPECT_EQ(op[0].MoveTime, 0);
}

} // namespace
} // namespace tarvik
