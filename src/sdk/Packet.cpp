/*
 * Builds and reads the protocol's packets: an 8-byte header of four 16-bit fields followed by
 * data, and the 8-byte prefix that frames each packet on TCP. BuildPacket writes the header and
 * data first and the checksum last, and HasValidChecksum recomputes the same sum on a received
 * packet. ParsePacket and ParseTcpPrefix only read, and return nullopt for input they reject.
 */
#include "sdk/Packet.h"

#include "sdk/ByteOrder.h"

namespace tarvik::protocol {

namespace {
constexpr std::array<uint8_t, 4> kTcpMagic = {0x50, 0x50, 0x82, 0x7D};
}

// Sums the packet as 16-bit words, folds the carries back into 16 bits and returns the complement.
// Skipping the word at offset 2 gives the same result whatever the checksum field holds, so one
// function serves both building and checking.
uint16_t PacketChecksum(std::span<const uint8_t> packet)
{
    uint64_t sum = 0;
    const std::size_t n = packet.size();
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        if (i == 2)
            continue; // the checksum field counts as zero
        sum += ReadU16(packet.data() + i);
    }
    if (n % 2 == 1)
        sum += packet[n - 1];
    // One fold can carry again: 0x2FFFF folds to 0xFFFF + 2 = 0x10001, and then to 0x0002.
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

std::vector<uint8_t> BuildPacket(uint16_t code, uint16_t session, uint16_t replyNumber, std::span<const uint8_t> data)
{
    std::vector<uint8_t> packet(kHeaderSize + data.size());
    WriteU16(packet.data(), code);
    WriteU16(packet.data() + 4, session);
    WriteU16(packet.data() + 6, replyNumber);
    std::copy(data.begin(), data.end(), packet.begin() + kHeaderSize);
    WriteU16(packet.data() + 2, PacketChecksum(packet));
    return packet;
}

// The data is a view into the caller's buffer and lives only as long as that buffer does. The
// checksum is not checked here.
std::optional<PacketView> ParsePacket(std::span<const uint8_t> packet)
{
    if (packet.size() < kHeaderSize)
        return std::nullopt;
    PacketView view;
    view.header.code = ReadU16(packet.data());
    view.header.checksum = ReadU16(packet.data() + 2);
    view.header.session = ReadU16(packet.data() + 4);
    view.header.replyNumber = ReadU16(packet.data() + 6);
    view.data = packet.subspan(kHeaderSize);
    return view;
}

bool HasValidChecksum(std::span<const uint8_t> packet)
{
    return packet.size() >= kHeaderSize && ReadU16(packet.data() + 2) == PacketChecksum(packet);
}

std::array<uint8_t, kTcpPrefixSize> TcpPrefix(uint32_t packetLength)
{
    std::array<uint8_t, kTcpPrefixSize> prefix{};
    std::copy(kTcpMagic.begin(), kTcpMagic.end(), prefix.begin());
    WriteU32(prefix.data() + 4, packetLength);
    return prefix;
}

std::optional<uint32_t> ParseTcpPrefix(std::span<const uint8_t, kTcpPrefixSize> prefix, uint32_t maxPacketLength)
{
    if (!std::equal(kTcpMagic.begin(), kTcpMagic.end(), prefix.begin()))
        return std::nullopt;
    const uint32_t length = ReadU32(prefix.data() + 4);
    // A length below a header is rejected because no packet is that short. The upper bound lets
    // the returned length size a buffer directly.
    if (length < kHeaderSize || length > maxPacketLength)
        return std::nullopt;
    return length;
}

} // namespace tarvik::protocol
