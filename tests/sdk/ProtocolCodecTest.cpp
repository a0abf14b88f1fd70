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

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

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
        filled[2] = 0xAB;
        filled[3] = 0xCD;
        EXPECT_EQ(PacketChecksum(filled), c.expected);
    }
}

TEST(PacketChecksum, BuiltPacketsCarryAValidChecksumAndRoundTrip)
{
    const auto data = WithText({}, "~SerialNumber");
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
    corrupted.back() ^= 1;
    EXPECT_FALSE(HasValidChecksum(corrupted));
    EXPECT_FALSE(ParsePacket(std::span<const uint8_t>(packet.data(), 7)));
}

TEST(TcpFraming, PrefixCarriesMagicAndLengthAndRejectsNonsense)
{
    const auto prefix = TcpPrefix(16);
    EXPECT_EQ(std::vector<uint8_t>(prefix.begin(), prefix.end()), Bytes({0x50, 0x50, 0x82, 0x7D, 16, 0, 0, 0}));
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
        EXPECT_EQ(ScrambleCommKey(c.key, c.session), c.expected) << c.key << "/" << c.session;
    }
}

TEST(RecordTime, CodesTheKnownMomentBothWays)
{
    const RecordTime moment{2024, 5, 7, 14, 30, 59};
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
    EXPECT_EQ(DecodeRecordTime(EncodeRecordTime(impossible)), impossible);
}

// One record in each layout, written byte by byte from the layout table.
struct LayoutCase {
    const char* name;
    std::vector<uint8_t> bytes;
    AttendanceRecord record;
    int32_t enrollNumber;
};

std::vector<LayoutCase> LayoutCases()
{
    // time 782663459 = 23 7f a6 2e
    LayoutCase eight{"8-byte",
                     Bytes({0x39, 0x30, 0x01, 0x23, 0x7f, 0xa6, 0x2e, 0x02}),
                     {12345, "12345", 1, 2, 782663459u, 0},
                     12345};
    LayoutCase sixteen{
        "16-byte",
        Bytes({0x15, 0xcd, 0x5b, 0x07, 0x23, 0x7f, 0xa6, 0x2e, 0x0f, 0x01, 0, 0, 0x07, 0x00, 0x00, 0x00}),
        {0, "123456789", 15, 1, 782663459u, 7},
        123456789};
    std::vector<uint8_t> forty = Bytes({0x2a, 0x00});
    const std::string id = "A-77";
    forty.insert(forty.end(), id.begin(), id.end());
    forty.resize(26, 0);
    for (int b : {0x04, 0x23, 0x7f, 0xa6, 0x2e, 0x05})
        forty.push_back(static_cast<uint8_t>(b));
    forty.resize(40, 0);
    LayoutCase fortyCase{"40-byte text id", forty, {42, "A-77", 4, 5, 782663459u, 0}, 42};

    std::vector<uint8_t> numeric = forty;
    const std::string digits = "900";
    std::fill(numeric.begin() + 2, numeric.begin() + 26, 0);
    std::copy(digits.begin(), digits.end(), numeric.begin() + 2);
    LayoutCase fortyNumeric{"40-byte numeric id", numeric, {42, "900", 4, 5, 782663459u, 0}, 900};
    return {eight, sixteen, fortyCase, fortyNumeric};
}

TEST(AttendanceRecordLayout, DecodesAndEncodesEachLayout)
{
    for (const auto& c : LayoutCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeRecord(c.bytes), c.record);
        EXPECT_EQ(EnrollNumberAsInteger(c.record), c.enrollNumber);
        std::vector<uint8_t> encoded(c.bytes.size(), 0xEE);
        EncodeRecord(c.record, encoded);
        EXPECT_EQ(encoded, c.bytes);
    }
}

TEST(AttendanceRecordLayout, FortyByteIdFillingAllTwentyFourBytesHasNoNul)
{
    AttendanceRecord r{7, std::string(30, 'x'), 1, 0, 5, 0};
    std::vector<uint8_t> bytes(40);
    EncodeRecord(r, bytes);
    EXPECT_EQ(DecodeRecord(bytes).userId, std::string(24, 'x'));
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

std::vector<uint8_t> Dataset(std::size_t recordSize, std::size_t count, std::size_t extra = 0)
{
    std::vector<uint8_t> dataset(4 + recordSize * count + extra);
    WriteU32(dataset.data(), static_cast<uint32_t>(recordSize * count));
    for (std::size_t i = 0; i < count; ++i) {
        AttendanceRecord r{
            static_cast<uint16_t>(i + 1), std::to_string(i + 1), 1, 0, static_cast<uint32_t>(1000 + i), 0};
        EncodeRecord(r, std::span<uint8_t>(dataset.data() + 4 + i * recordSize, recordSize));
    }
    return dataset;
}

TEST(AttendanceLog, RecordSizeComesFromTheCountOrTheBestDivisor)
{
    EXPECT_EQ(GuessRecordSize(800, 20), 40u);
    EXPECT_EQ(GuessRecordSize(800, 50), 16u);
    EXPECT_EQ(GuessRecordSize(800, 100), 8u);
    EXPECT_EQ(GuessRecordSize(800, 7), 40u) << "disagreeing count: 40 divides";
    EXPECT_EQ(GuessRecordSize(48, 0), 16u);
    EXPECT_EQ(GuessRecordSize(24, 1), 8u);
    EXPECT_EQ(GuessRecordSize(12, 1), 0u);
}

TEST(AttendanceLog, HandsOutEveryRecordInOrderForEachSize)
{
    for (std::size_t size : kRecordSizes) {
        auto log = AttendanceLog::FromDataset(Dataset(size, 3), 3);
        ASSERT_TRUE(log) << size;
        EXPECT_EQ(log->RecordSize(), size);
        ASSERT_EQ(log->Count(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(log->At(i).userId, std::to_string(i + 1));
            EXPECT_EQ(log->At(i).time, 1000 + i);
        }
    }
}

TEST(AttendanceLog, RefusesDatasetsShorterThanTheirByteCount)
{
    auto truncated = Dataset(40, 2);
    truncated.pop_back();
    EXPECT_FALSE(AttendanceLog::FromDataset(truncated, 2));
    EXPECT_FALSE(AttendanceLog::FromDataset(Bytes({1, 0}), 0));
    EXPECT_FALSE(AttendanceLog::FromDataset(Bytes({3, 0, 0, 0, 1, 2, 3}), 1)) << "no size fits";
    const auto empty = AttendanceLog::FromDataset(Bytes({0, 0, 0, 0}), 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Count(), 0u);
}

TEST(FreeSizes, StatusNumbersReadTheirFields)
{
    std::vector<uint8_t> sizes(92, 0);
    WriteU32(sizes.data() + free_sizes::kAttendanceRecords, 1234);
    WriteU32(sizes.data() + free_sizes::kAttendanceCapacity, 100000);
    WriteU32(sizes.data() + free_sizes::kFaceCapacity, 500);
    EXPECT_EQ(DeviceStatusValue(sizes, 6), 1234);
    EXPECT_EQ(DeviceStatusValue(sizes, 9), 100000);
    EXPECT_EQ(DeviceStatusValue(sizes, 22), 500);
    EXPECT_FALSE(DeviceStatusValue(sizes, 13));
    sizes.resize(80);
    EXPECT_FALSE(DeviceStatusValue(sizes, 22)) << "no face fields in an 80-byte answer";
    sizes.resize(79);
    EXPECT_FALSE(DeviceStatusValue(sizes, 6));
}

} // namespace
} // namespace tarvik::protocol
