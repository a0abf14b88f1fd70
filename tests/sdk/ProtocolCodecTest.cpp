// The protocol's wire facts: checksums, key scrambling, time coding, record layouts, framing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/AttendanceLog.h"
#include "sdk/AttendanceRecord.h"
#include "sdk/ByteOrder.h"
#include "sdk/CommKey.h"
#include "sdk/FreeSizes.h"
#include "sdk/Packet.h"
#include "sdk/RecordTime.h"

namespace tarvik::protocol {
namespace {

// Narrows each int to a byte so the tests can write packets as lists of numbers.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Appends the text with AppendText, as the packet builder's data would carry it.
std::vector<uint8_t> WithText(std::vector<uint8_t> bytes, const std::string& text)
{
    AppendText(bytes, text);
    return bytes;
}

struct ChecksumCase {
    std::vector<uint8_t> packet;
    uint16_t expected;
};

TEST(PacketChecksum, MatchesTheKnownPackets)
{
    // Known packets with the checksums that each of them must give.
    const ChecksumCase cases[] = {
        {WithText(Bytes({0x0b, 0x00, 0, 0, 0xf3, 0x8d, 0x03, 0x00}), "~DeviceName"), 0x9785},
        {Bytes({0xd0, 0x07, 0, 0, 0xf3, 0x8d, 0x0a, 0x00, 0x09}), 0x6a29},
        {Bytes({0xe8, 0x03, 0, 0, 0, 0, 0, 0}), 0xfc17},
        {WithText(Bytes({0x0b, 0x00, 0, 0, 0x34, 0x12, 0x01, 0x00}), "~SerialNumber"), 0xa4bc},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PacketChecksum(c.packet), c.expected);
        // The checksum field itself never counts.
        auto filled = c.packet;
        // Writing over bytes 2 and 3 must not change the result, because the checksum is stored in
        // them.
        filled[2] = 0xAB;
        filled[3] = 0xCD;
        EXPECT_EQ(PacketChecksum(filled), c.expected);
    }
}

TEST(PacketChecksum, BuiltPacketsCarryAValidChecksumAndRoundTrip)
{
    const auto data = WithText({}, "~SerialNumber");
    // Code 11, session 0x1234 and reply number 1 give the same header as the fourth known packet,
    // so its checksum 0xa4bc must appear at offset 2.
    const auto packet = BuildPacket(11, 0x1234, 1, data);
    EXPECT_EQ(ReadU16(packet.data() + 2), 0xa4bc);
    EXPECT_TRUE(HasValidChecksum(packet));

    const auto view = ParsePacket(packet);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->header.code, 11);
    EXPECT_EQ(view->header.session, 0x1234);
    EXPECT_EQ(view->header.replyNumber, 1);
    EXPECT_EQ(std::vector<uint8_t>(view->data.begin(), view->data.end()), data);

    auto corrupted = packet;
    // Flipping a single bit of the data must make the checksum fail.
    corrupted.back() ^= 1;
    EXPECT_FALSE(HasValidChecksum(corrupted));
    // Seven bytes are fewer than a header and cannot be parsed.
    EXPECT_FALSE(ParsePacket(std::span<const uint8_t>(packet.data(), 7)));
}

TEST(TcpFraming, PrefixCarriesMagicAndLengthAndRejectsNonsense)
{
    // The prefix is the four magic bytes followed by the packet length, low byte first.
    const auto prefix = TcpPrefix(16);
    EXPECT_EQ(std::vector<uint8_t>(prefix.begin(), prefix.end()), Bytes({0x50, 0x50, 0x82, 0x7D, 16, 0, 0, 0}));
    // The second argument is the largest length the reader will take; a length above it, below the
    // 8-byte header, or with a wrong magic is refused.
    EXPECT_EQ(ParseTcpPrefix(prefix, 1000), 16u);

    EXPECT_FALSE(ParseTcpPrefix(prefix, 15)) << "longer than the reader holds";
    EXPECT_FALSE(ParseTcpPrefix(TcpPrefix(7), 1000)) << "shorter than a header";
    EXPECT_FALSE(ParseTcpPrefix(TcpPrefix(0xFFFFFFFF), 0xFFFFFFF0));
    auto wrongMagic = TcpPrefix(16);
    wrongMagic[1] = 0x51;
    EXPECT_FALSE(ParseTcpPrefix(wrongMagic, 1000));
}

TEST(CommKey, ScramblesAsTheTerminalExpects)
{
    struct Case {
        uint32_t key;
        uint16_t session;
        std::array<uint8_t, 4> expected;
    };
    const Case cases[] = {
        {0, 0, {0x61, 0x7d, 0x32, 0x79}},
        {12345, 4660, {0x6d, 0xe1, 0x32, 0x6b}},
        {1, 1, {0x61, 0xfd, 0x32, 0x79}},
        {999999, 65000, {0x22, 0x81, 0x32, 0x94}},
    };
    for (const auto& c : cases) {
        // Each key and session pair must scramble to exactly these four bytes.
        EXPECT_EQ(ScrambleCommKey(c.key, c.session), c.expected) << c.key << "/" << c.session;
    }
}

TEST(RecordTime, CodesTheKnownMomentBothWays)
{
    const RecordTime moment{2024, 5, 7, 14, 30, 59};
    // 2024-05-07 14:30:59 codes to 782663459, written to the wire low byte first.
    EXPECT_EQ(EncodeRecordTime(moment), 782663459u);
    EXPECT_EQ(DecodeRecordTime(782663459u), moment);
    std::vector<uint8_t> bytes(4);
    WriteU32(bytes.data(), 782663459u);
    EXPECT_EQ(bytes, Bytes({0x23, 0x7f, 0xa6, 0x2e}));
}

TEST(RecordTime, RoundTripsCalendarEdgesAndKeepsImpossibleDays)
{
    for (const RecordTime t :
         {RecordTime{2000, 1, 1, 0, 0, 0}, RecordTime{2099, 12, 31, 23, 59, 59}, RecordTime{2024, 2, 29, 12, 0, 1}}) {
        EXPECT_EQ(DecodeRecordTime(EncodeRecordTime(t)), t);
    }
    // The 31-day calendar can code 31 February; decoding hands it out as coded.
    const RecordTime impossible{2023, 2, 31, 8, 5, 59};
    // The coding gives every month 31 days, so 31 February can be coded, and decoding returns it
    // unchanged.
    EXPECT_EQ(DecodeRecordTime(EncodeRecordTime(impossible)), impossible);
}

// One record in each layout, written byte by byte from the layout table.
struct LayoutCase {
    const char* name;
    RecordLayout layout;
    std::vector<uint8_t> bytes;
    AttendanceRecord record;
    int32_t enrollNumber;
};

std::vector<LayoutCase> LayoutCases()
{
    // time 782663459 = 23 7f a6 2e
    LayoutCase eight{"8-byte",
                     RecordLayout::k8,
                     Bytes({0x39, 0x30, 0x01, 0x23, 0x7f, 0xa6, 0x2e, 0x02}),
                     {12345, "12345", 1, 2, 782663459u, 0},
                     12345};
    // The same bytes as the 8-byte case, with the time and the byte after it in swapped places.
    LayoutCase eightTimeAt4{"8-byte, time at byte 4",
                            RecordLayout::k8TimeAt4,
                            Bytes({0x39, 0x30, 0x01, 0x02, 0x23, 0x7f, 0xa6, 0x2e}),
                            {12345, "12345", 1, 2, 782663459u, 0},
                            12345};
    // The user serial is 0, so the integer enrolment number 123456789 comes from the text id.
    LayoutCase sixteen{
        "16-byte",
        RecordLayout::k16,
        Bytes({0x15, 0xcd, 0x5b, 0x07, 0x23, 0x7f, 0xa6, 0x2e, 0x0f, 0x01, 0, 0, 0x07, 0x00, 0x00, 0x00}),
        {0, "123456789", 15, 1, 782663459u, 7},
        123456789};
    // The 40-byte record is built field by field: 2 bytes of user serial, the id in bytes 2 to 25
    // with NUL padding, then verify mode, 4 bytes of time and in/out mode in bytes 26 to 31, and
    // zeros up to 40.
    std::vector<uint8_t> forty = Bytes({0x2a, 0x00});
    const std::string id = "A-77";
    forty.insert(forty.end(), id.begin(), id.end());
    forty.resize(26, 0);
    for (int b : {0x04, 0x23, 0x7f, 0xa6, 0x2e, 0x05})
        forty.push_back(static_cast<uint8_t>(b));
    forty.resize(40, 0);
    LayoutCase fortyCase{"40-byte text id", RecordLayout::k40, forty, {42, "A-77", 4, 5, 782663459u, 0}, 42};
    // The 49-byte record is the 40-byte one in its first 32 bytes; the rest is not used.
    std::vector<uint8_t> fortyNine = forty;
    fortyNine.resize(49, 0);
    LayoutCase fortyNineCase{"49-byte", RecordLayout::k49, fortyNine, {42, "A-77", 4, 5, 782663459u, 0}, 42};

    // The same record with the id "900", which reads as the integer 900 instead of the serial 42.
    std::vector<uint8_t> numeric = forty;
    const std::string digits = "900";
    std::fill(numeric.begin() + 2, numeric.begin() + 26, 0);
    std::copy(digits.begin(), digits.end(), numeric.begin() + 2);
    LayoutCase fortyNumeric{"40-byte numeric id", RecordLayout::k40, numeric, {42, "900", 4, 5, 782663459u, 0}, 900};
    return {eight, eightTimeAt4, sixteen, fortyCase, fortyNineCase, fortyNumeric};
}

TEST(AttendanceRecordLayout, DecodesAndEncodesEachLayout)
{
    for (const auto& c : LayoutCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.bytes.size(), RecordSize(c.layout));
        EXPECT_EQ(DecodeRecord(c.bytes, c.layout), c.record);
        EXPECT_EQ(EnrollNumberAsInteger(c.record), c.enrollNumber);
        // Prefilling with 0xEE shows any byte that EncodeRecord leaves unwritten, so every padding
        // byte has to be written as zero.
        std::vector<uint8_t> encoded(c.bytes.size(), 0xEE);
        EncodeRecord(c.record, c.layout, encoded);
        EXPECT_EQ(encoded, c.bytes);
    }
}

TEST(AttendanceRecordLayout, FortyByteIdFillingAllTwentyFourBytesHasNoNul)
{
    // A 30-character id is cut to the 24 bytes of the id field, with no NUL left at its end.
    AttendanceRecord r{7, std::string(30, 'x'), 1, 0, 5, 0};
    std::vector<uint8_t> bytes(40);
    EncodeRecord(r, RecordLayout::k40, bytes);
    EXPECT_EQ(DecodeRecord(bytes, RecordLayout::k40).userId, std::string(24, 'x'));
    // Byte 26 still holds the verify mode 1 and not an 'x'.
    EXPECT_EQ(bytes[26], 1) << "the id never spills into the verify mode";
}

TEST(EnrollNumber, TextThatIsNoFittingNumberFallsBackToTheSerial)
{
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"2147483647", 2147483647}, {"2147483648", 9}, {"0042", 42}, {"", 9}, {"-5", 9}, {" 5", 9}, {"12a", 9}};
    for (const auto& c : cases) {
        EXPECT_EQ(EnrollNumberAsInteger({9, c.text, 0, 0, 0, 0}), c.expected) << c.text;
    }
}

// Builds the 4-byte byte count and `count` records back to back; any `extra` bytes come after the
// records as zeros and are not counted.
std::vector<uint8_t> Dataset(RecordLayout layout, std::size_t count, std::size_t extra = 0)
{
    const std::size_t size = RecordSize(layout);
    std::vector<uint8_t> dataset(4 + size * count + extra);
    WriteU32(dataset.data(), static_cast<uint32_t>(size * count));
    for (std::size_t i = 0; i < count; ++i) {
        AttendanceRecord r{
            static_cast<uint16_t>(i + 1), std::to_string(i + 1), 1, 0, static_cast<uint32_t>(1000 + i), 0};
        EncodeRecord(r, layout, std::span<uint8_t>(dataset.data() + 4 + i * size, size));
    }
    return dataset;
}

TEST(AttendanceLog, HandsOutEveryRecordInOrderForEachLayout)
{
    for (RecordLayout layout : kRecordLayouts) {
        std::string failure;
        // FromDataset finds the layout from the dataset and the count of 6.
        auto log = AttendanceLog::FromDataset(Dataset(layout, 6), 6, failure);
        ASSERT_TRUE(log) << RecordSize(layout) << ": " << failure;
        EXPECT_EQ(log->Layout(), layout);
        ASSERT_EQ(log->Count(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(log->At(i).userId, std::to_string(i + 1));
            EXPECT_EQ(log->At(i).time, 1000 + i);
        }
    }
}

TEST(AttendanceLog, RefusesDatasetsShorterThanTheirByteCountOrInNoLayout)
{
    auto truncated = Dataset(RecordLayout::k40, 2);
    // Dropping the last byte leaves 79 bytes where the byte count says 80.
    truncated.pop_back();
    const struct {
        std::vector<uint8_t> dataset;
        int64_t count;
        const char* failure;
    } cases[] = {
        {truncated, 2, "says 80 bytes but holds 79"},
        {Bytes({1, 0}), 0, "without its byte count"},
        {Bytes({3, 0, 0, 0, 1, 2, 3}), 1, "log of 3 bytes (1 records counted) is in no record layout"},
    };
    for (const auto& c : cases) {
        std::string failure;
        EXPECT_FALSE(AttendanceLog::FromDataset(c.dataset, c.count, failure));
        EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    }
    std::string failure;
    // A dataset with only a zero byte count is a valid, empty log.
    const auto empty = AttendanceLog::FromDataset(Bytes({0, 0, 0, 0}), 0, failure);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Count(), 0u);
}

TEST(FreeSizes, StatusNumbersReadTheirFields)
{
    // 92 bytes are enough for the face fields that an 80-byte answer lacks.
    std::vector<uint8_t> sizes(92, 0);
    WriteU32(sizes.data() + free_sizes::kAttendanceRecords, 1234);
    WriteU32(sizes.data() + free_sizes::kAttendanceCapacity, 100000);
    WriteU32(sizes.data() + free_sizes::kFaceCapacity, 500);
    EXPECT_EQ(DeviceStatusValue(sizes, 6), 1234);
    EXPECT_EQ(DeviceStatusValue(sizes, 9), 100000);
    EXPECT_EQ(DeviceStatusValue(sizes, 22), 500);
    // Status 13 is not read from any field, so it gives no value.
    EXPECT_FALSE(DeviceStatusValue(sizes, 13));
    sizes.resize(80);
    EXPECT_FALSE(DeviceStatusValue(sizes, 22)) << "no face fields in an 80-byte answer";
    sizes.resize(79);
    // From 79 bytes even the record count cannot be read.
    EXPECT_FALSE(DeviceStatusValue(sizes, 6));
}

} // namespace
} // namespace tarvik::protocol
