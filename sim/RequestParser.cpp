/*
 * Splits a client's bytes into requests, apart from any terminal behaviour. TcpRequestStream keeps
 * fed bytes and gives one request for each complete length-prefixed packet, while a UDP datagram
 * is taken whole. The callers feed bytes, then call Next until it returns kNeedMore. The remaining
 * functions read the arguments carried in a request's data.
 */
#include "RequestParser.h"

#include <algorithm>

#include "sdk/ByteOrder.h"

namespace tarvik::sim {

using protocol::kHeaderSize;
using protocol::kTcpPrefixSize;

namespace {

// Copies the data bytes into the Request, so the request outlives the buffer it was cut from.
Request ToRequest(std::span<const uint8_t> packet)
{
    const auto view = protocol::ParsePacket(packet);
    return {view->header, {view->data.begin(), view->data.end()}};
}

} // namespace

void TcpRequestStream::Feed(std::span<const uint8_t> bytes)
{
    if (broken_)
        return;
    // Once everything has been consumed, the buffer is emptied instead of growing behind start_.
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

TcpRequestStream::Result TcpRequestStream::Next(Request& request)
{
    if (broken_)
        return Result::kBroken;
    const std::size_t available = buffer_.size() - start_;
    if (available < kTcpPrefixSize)
        return Result::kNeedMore;
    const auto length = protocol::ParseTcpPrefix(
        std::span<const uint8_t, kTcpPrefixSize>(buffer_.data() + start_, kTcpPrefixSize), kMaxRequestLength);
    // A bad prefix breaks the stream for good: the buffer is dropped and later Feed calls are
    // ignored.
    if (!length) {
        broken_ = true;
        buffer_.clear();
        start_ = 0;
        return Result::kBroken;
    }
    // A packet that is only partly received stays in the buffer until more bytes arrive.
    if (available < kTcpPrefixSize + *length)
        return Result::kNeedMore;
    request = ToRequest(std::span<const uint8_t>(buffer_.data() + start_ + kTcpPrefixSize, *length));
    start_ += kTcpPrefixSize + *length;
    // Keeps the buffer from growing with a client that streams many requests.
    if (start_ > kMaxRequestLength) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    return Result::kRequest;
}

std::optional<Request> ParseDatagram(std::span<const uint8_t> datagram)
{
    if (datagram.size() < kHeaderSize || datagram.size() > kMaxRequestLength)
        return std::nullopt;
    return ToRequest(datagram);
}

// The offset comes first and the length second, four bytes each; any bytes after the first eight
// are ignored.
std::optional<ChunkRequest> ParseDataReady(std::span<const uint8_t> data)
{
    if (data.size() < 8)
        return std::nullopt;
    return ChunkRequest{protocol::ReadU32(data.data()), protocol::ReadU32(data.data() + 4)};
}

// Byte 0 is skipped, and the dataset code is read from bytes 1 and 2.
std::optional<uint16_t> ParseDataRequest(std::span<const uint8_t> data)
{
    if (data.size() < 3)
        return std::nullopt;
    return protocol::ReadU16(data.data() + 1);
}

std::string ParseOptionName(std::span<const uint8_t> data)
{
    return {data.begin(), std::find(data.begin(), data.end(), uint8_t{0})};
}

} // namespace tarvik::sim
