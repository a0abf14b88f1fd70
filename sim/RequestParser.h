#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sdk/Packet.h"

namespace tarvik::sim {

// What the simulated terminal reads from its clients, kept apart from the terminal's behaviour
// so that any byte sequence can be fed to it on its own.

struct Request {
    protocol::PacketHeader header;
    std::vector<uint8_t> data;
};

// Requests are small; a longer announced packet is a broken stream, never an allocation.
inline constexpr uint32_t kMaxRequestLength = 4096;

// Cuts a TCP byte stream into requests. Checksums are not checked: terminals accept any.
class TcpRequestStream {
public:
    enum class Result { kNeedMore, kRequest, kBroken };

    void Feed(std::span<const uint8_t> bytes);
    // The next whole request; kBroken (for good) after a wrong prefix.
    Result Next(Request& request);

private:
    std::vector<uint8_t> buffer_;
    std::size_t start_ = 0;
    bool broken_ = false;
};

// A UDP datagram as a request; nullopt when it is shorter than a header or too long.
std::optional<Request> ParseDatagram(std::span<const uint8_t> datagram);

// Arguments of the requests that carry some.
struct ChunkRequest {
    uint32_t offset = 0;
    uint32_t length = 0;
};
std::optional<ChunkRequest> ParseDataReady(std::span<const uint8_t> data);
// The dataset code of a DATA_REQUEST.
std::optional<uint16_t> ParseDataRequest(std::span<const uint8_t> data);
// An option name: the text up to the first NUL (or the end).
std::string ParseOptionName(std::span<const uint8_t> data);

} // namespace tarvik::sim
