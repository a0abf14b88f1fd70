// The simulator's request parser: a TCP byte stream fed in pieces of any size, the same bytes as
// one UDP datagram, and the arguments of the requests that carry some.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "RequestParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    if (const auto request = tarvik::sim::ParseDatagram(bytes)) {
        (void)tarvik::sim::ParseDataReady(request->data);
        (void)tarvik::sim::ParseDataRequest(request->data);
        (void)tarvik::sim::ParseOptionName(request->data);
    }

    // The first byte chooses how the stream is cut into reads.
    const std::size_t piece = size == 0 ? 1 : data[0] % 17 + 1;
    tarvik::sim::TcpRequestStream stream;
    tarvik::sim::Request request;
    for (std::size_t at = 0; at < size; at += piece) {
        stream.Feed(bytes.subspan(at, std::min(piece, size - at)));
        for (;;) {
            const auto result = stream.Next(request);
            if (result != tarvik::sim::TcpRequestStream::Result::kRequest)
                break;
            if (request.data.size() + tarvik::protocol::kHeaderSize > tarvik::sim::kMaxRequestLength)
                std::abort();
            (void)tarvik::sim::ParseDataReady(request.data);
            (void)tarvik::sim::ParseOptionName(request.data);
        }
    }
    return 0;
}
