// The SDK layer's handling of what a terminal answers. A scripted transport hands the layer its
// answers from the input: raw datagrams, TCP-framed bytes, and well-formed packets that answer
// the last request with any code and data (so that the input reaches past the checksum and the
// reply number). The layer then goes through a whole session: connect, serial number, status,
// log read, every record fetched, clear, disconnect.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sdk/NetworkSdk.h"
#include "sdk/Packet.h"
#include "sdk/ProtocolCodes.h"
#include "sdk/Transport.h"

namespace {

using namespace tarvik::protocol;

class Input {
public:
    explicit Input(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Empty() const { return bytes_.empty(); }
    uint8_t U8() { return Empty() ? 0 : Take(1)[0]; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    uint32_t U32() { return static_cast<uint32_t>(U16() | U16() << 16); }
    std::span<const uint8_t> Take(std::size_t n)
    {
        n = std::min(n, bytes_.size());
        const auto taken = bytes_.first(n);
        bytes_ = bytes_.subspan(n);
        return taken;
    }

private:
    std::span<const uint8_t> bytes_;
};

// The codes a terminal answers with, so that a byte of input picks a meaningful one.
constexpr std::array<uint16_t, 7> kAnswerCodes = {kAckOk, kData, kPrepareData, kAckUnauth, kAckError, kAckUnknown, 0};

class ScriptedTransport final : public Transport {
public:
    ScriptedTransport(Input& input, uint32_t maxChunk) : input_(input), maxChunk_(maxChunk) {}

    uint32_t MaxChunk() const override { return maxChunk_; }

    bool Send(std::span<const uint8_t> packet, Deadline) override
    {
        const auto sent = ParsePacket(packet);
        if (!sent)
            std::abort(); // the layer never sends less than a header
        lastReply_ = sent->header.replyNumber;
        return !input_.Empty();
    }

    bool Receive(std::vector<uint8_t>& packet, uint32_t maxLength, Deadline) override
    {
        if (input_.Empty())
            return false; // the terminal fell silent
        const uint8_t form = input_.U8();
        const uint16_t length = input_.U16();
        switch (form % 4) {
        case 0: { // a datagram as it arrives
            const auto bytes = input_.Take(length);
            if (bytes.size() > maxLength)
                return false;
            packet.assign(bytes.begin(), bytes.end());
            return true;
        }
        case 1: { // bytes of a TCP stream: the prefix decides how much follows
            std::array<uint8_t, kTcpPrefixSize> prefix{};
            const auto head = input_.Take(prefix.size());
            std::copy(head.begin(), head.end(), prefix.begin());
            const auto announced = ParseTcpPrefix(prefix, maxLength);
            if (!announced)
                return false;
            const auto bytes = input_.Take(*announced);
            if (bytes.size() != *announced)
                return false;
            packet.assign(bytes.begin(), bytes.end());
            return true;
        }
        default: { // a well-formed answer, now and then to another request
            const uint8_t pick = input_.U8();
            const uint16_t code =
                pick < kAnswerCodes.size() * 32 ? kAnswerCodes[pick % kAnswerCodes.size()] : input_.U16();
            const uint16_t reply = static_cast<uint16_t>(lastReply_ + (form % 4 == 3 ? input_.U8() % 2 : 0));
            const auto data = input_.Take(length);
            packet = BuildPacket(code, 0x1234, reply, data);
            return packet.size() <= maxLength;
        }
        }
    }

private:
    Input& input_;
    uint32_t maxChunk_;
    uint16_t lastReply_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Input input({data, size});
    const uint32_t maxChunk = input.U8() % 2 ? kMaxTcpChunk : kMaxUdpChunk;
    const int32_t commKey = static_cast<int32_t>(input.U32());

    tarvik::SdkTimeouts timeouts; // never reached: the scripted transport does not wait
    auto sdk = tarvik::CreateNetworkSdk(timeouts,
                                        [&](const std::string&, uint16_t, Clock::duration, tarvik::TConnectFailure&) {
                                            return std::make_unique<ScriptedTransport>(input, maxChunk);
                                        });
    sdk->SetCommPassword(commKey);
    if (!sdk->Connect_Net("127.0.0.1", kDefaultPort))
        return 0;

    std::string serial;
    sdk->GetSerialNumber(1, serial);
    int32_t count = 0;
    sdk->GetDeviceStatus(1, 6, count);
    if (sdk->ReadGeneralLogData(1)) {
        std::string enroll, temperature;
        int32_t verify, inOut, year, month, day, hour, minute, second, workCode, mask;
        while (sdk->SSR_GetGeneralLogDataWithMask(1, enroll, verify, inOut, year, month, day, hour, minute, second,
                                                  workCode, mask, temperature)) {
        }
        sdk->ClearGLog(1);
    }
    sdk->Disconnect();
    return 0;
}
