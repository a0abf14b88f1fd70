// The simulator's own parts: its request parser and its record files.
#include <gtest/gtest.h>

#include "RequestParser.h"
#include "SimRecords.h"
#include "SimTestSupport.h"
#include "sdk/ProtocolCodes.h"

namespace tarvik::test {
namespace {

// Builds the bytes one TCP request takes: the packet from BuildPacket, preceded by the prefix that
// TcpPrefix makes from the packet's length.
std::vector<uint8_t> Framed(uint16_t code, uint16_t replyNumber, std::vector<uint8_t> data = {})
{
    const auto packet = protocol::BuildPacket(code, 7, replyNumber, data);
    const auto prefix = protocol::TcpPrefix(static_cast<uint32_t>(packet.size()));
    std::vector<uint8_t> bytes(prefix.begin(), prefix.end());
    bytes.insert(bytes.end(), packet.begin(), packet.end());
    return bytes;
}

TEST(TcpRequestStream, CutsRequestsWhereverTheBytesArePartedAndAcceptsAnyChecksum)
{
    // The data holds 1 and then 2 as little-endian 32-bit numbers, which ParseDataReady is
    // expected below to read as offset 1 and length 2.
    auto bytes = Framed(protocol::kDataReady, 3, {1, 0, 0, 0, 2, 0, 0, 0});
    const auto second = Framed(protocol::kExit, 4);
    bytes.insert(bytes.end(), second.begin(), second.end());
    // Index 10 is the third byte of the first packet, past its eight-byte prefix; flipping its low
    // bit changes that value by one, and the stream must still yield both requests.
    bytes[8 + 2] ^= 0x01; // a checksum off by one, as deployed clients send

    sim::TcpRequestStream stream;
    sim::Request request;
    std::vector<uint16_t> codes;
    // A byte may complete a request, so after each byte the inner loop drains every request that
    // is ready; the exit request only completes at the very last byte.
    for (uint8_t b : bytes) { // one byte at a time
        stream.Feed(std::span<const uint8_t>(&b, 1));
        while (stream.Next(request) == sim::TcpRequestStream::Result::kRequest)
            codes.push_back(request.header.code);
    }
    EXPECT_EQ(codes, (std::vector<uint16_t>{protocol::kDataReady, protocol::kExit}));

    sim::TcpRequestStream whole;
    whole.Feed(bytes);
    ASSERT_EQ(whole.Next(request), sim::TcpRequestStream::Result::kRequest);
    EXPECT_EQ(request.header.replyNumber, 3);
    const auto chunk = sim::ParseDataReady(request.data);
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->offset, 1u);
    EXPECT_EQ(chunk->length, 2u);
    ASSERT_EQ(whole.Next(request), sim::TcpRequestStream::Result::kRequest);
    // Both requests have been taken and no bytes remain, so the stream asks for more rather than
    // reporting a fault.
    EXPECT_EQ(whole.Next(request), sim::TcpRequestStream::Result::kNeedMore);
}

TEST(TcpRequestStream, AWrongPrefixBreaksTheStreamForGood)
{
    for (std::vector<uint8_t> bad : {std::vector<uint8_t>{0x50, 0x50, 0x82, 0x7E, 8, 0, 0, 0},
                                     std::vector<uint8_t>{0x50, 0x50, 0x82, 0x7D, 4, 0, 0, 0},
                                     std::vector<uint8_t>{0x50, 0x50, 0x82, 0x7D, 0xFF, 0xFF, 0xFF, 0x7F}}) {
        sim::TcpRequestStream stream;
        sim::Request request;
        stream.Feed(bad);
        EXPECT_EQ(stream.Next(request), sim::TcpRequestStream::Result::kBroken);
        // A whole, well-formed frame fed after the bad prefix still gives kBroken: once broken,
        // the stream never recovers.
        stream.Feed(Framed(protocol::kExit, 1));
        EXPECT_EQ(stream.Next(request), sim::TcpRequestStream::Result::kBroken);
    }
}

TEST(RequestParser, DatagramsAndArgumentsOfAnyLength)
{
    // A 7-byte datagram and one a byte longer than kMaxRequestLength are both refused.
    EXPECT_FALSE(sim::ParseDatagram(std::vector<uint8_t>(7)));
    EXPECT_FALSE(sim::ParseDatagram(std::vector<uint8_t>(sim::kMaxRequestLength + 1)));
    const auto packet = protocol::BuildPacket(protocol::kOptionsRead, 1, 2, std::vector<uint8_t>{'~', 'A'});
    const auto request = sim::ParseDatagram(packet);
    ASSERT_TRUE(request);
    EXPECT_EQ(sim::ParseOptionName(request->data), "~A") << "a name without its NUL";
    // Seven bytes are too few for the offset and length a data-ready request carries; a data
    // request needs three bytes, and two are refused.
    EXPECT_FALSE(sim::ParseDataReady(std::vector<uint8_t>(7)));
    EXPECT_FALSE(sim::ParseDataRequest(std::vector<uint8_t>(2)));
    EXPECT_EQ(sim::ParseDataRequest(std::vector<uint8_t>{1, 13, 0}), 13);
}

// ---- record files ----

using SimRecordFiles = SimFolderTest;

TEST_F(SimRecordFiles, CsvReadsRecordsAndSkipsHeaderCommentsAndBlankLines)
{
    // The header line, the comment, the blank line and the CRLF endings are all skipped, so only
    // the last two lines give records.
    const auto path = Write("log.csv", "user id,in/out mode,verify mode,date-time\r\n"
                                       "# a comment\n"
                                       "\n"
                                       "1001,0,1,2024-05-07 08:05:59\r\n"
                                       "A-7,5,15,2023-02-31 23:00:00\n");
    const auto records = sim::ReadRecordsCsv(path);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0],
              (protocol::AttendanceRecord{1001, "1001", 1, 0, protocol::EncodeRecordTime({2024, 5, 7, 8, 5, 59}), 0}));
    // A user id that is not a number is kept as text, with userSerial 0.
    EXPECT_EQ(records[1].userId, "A-7");
    EXPECT_EQ(records[1].userSerial, 0);
    // February 31 is not checked against the calendar: it is stored and read back unchanged.
    EXPECT_EQ(protocol::DecodeRecordTime(records[1].time), (protocol::RecordTime{2023, 2, 31, 23, 0, 0}));

    sim::WriteRecordsCsv(path, records);
    // Writing the records and reading them back gives the same records.
    EXPECT_EQ(sim::ReadRecordsCsv(path), records);
}

TEST_F(SimRecordFiles, CsvNamesTheWrongLine)
{
    for (const char* wrong : {"1,0,1,2024-13-01 00:00:00", "1,0,1", "1,x,1,2024-01-01 00:00:00",
                              "1,0,1,2024-01-01 24:00:00", "1234567890123456789012345,0,1,2024-01-01 00:00:00"}) {
        const auto path = Write("bad.csv", std::string("1,0,1,2024-01-01 00:00:00\n") + wrong + "\n");
        try {
            sim::ReadRecordsCsv(path);
            ADD_FAILURE() << "accepted " << wrong;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("bad.csv:2"), std::string::npos) << e.what();
        }
    }
}

TEST(SimGeneratedRecords, AreTheSameEachRunAndInTimeOrder)
{
    // Encoded times strictly increase from one generated record to the next, and the same index
    // always gives the same record.
    for (std::size_t i = 1; i < 5000; ++i) {
        ASSERT_EQ(sim::GeneratedRecord(i), sim::GeneratedRecord(i));
        ASSERT_LT(sim::GeneratedRecord(i - 1).time, sim::GeneratedRecord(i).time);
    }
    EXPECT_EQ(protocol::DecodeRecordTime(sim::GeneratedRecord(0).time), (protocol::RecordTime{2024, 1, 1, 7, 0, 0}));
}

} // namespace
} // namespace tarvik::test
