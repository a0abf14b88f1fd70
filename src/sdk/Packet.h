#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvik::protocol {

// A packet: 8-byte header (command or reply code, checksum, session id, reply number), then data.
inline constexpr std::size_t kHeaderSize = 8;

struct PacketHeader {
    uint16_t code = 0;
    uint16_t checksum = 0;
    uint16_t session = 0;
    uint16_t replyNumber = 0;
};

struct PacketView {
    PacketHeader header;
    std::span<const uint8_t> data;
};

// The checksum of a whole packet, computed as if its checksum field held 0.
uint16_t PacketChecksum(std::span<const uint8_t> packet);

// Header and data with a correct checksum.
std::vector<uint8_t> BuildPacket(uint16_t code, uint16_t session, uint16_t replyNumber,
                                 std::span<const uint8_t> data = {});

// Splits a packet into header and data; nullopt when it is shorter than a header.
std::optional<PacketView> ParsePacket(std::span<const uint8_t> packet);

bool HasValidChecksum(std::span<const uint8_t> packet);

// TCP framing: the magic 50 50 82 7D, then the u32 length of the packet that follows.
inline constexpr std::size_t kTcpPrefixSize = 8;

std::array<uint8_t, kTcpPrefixSize> TcpPrefix(uint32_t packetLength);

// The packet length a prefix announces; nullopt for a wrong magic or a length below a header
// or above maxPacketLength (never trusted for an allocation beyond that).
std::optional<uint32_t> ParseTcpPrefix(std::span<const uint8_t, kTcpPrefixSize> prefix, uint32_t maxPacketLength);

} // namespace tarvik::protocol
