/*
 * Carries terminal packets over UDP, one datagram per packet. OpenUdpTransport builds an
 * UdpTransport and opens it by resolving the host and connecting its socket. After that, Send and
 * Receive each run one asynchronous socket operation through Transfer. Transfer hands that
 * operation, the deadline and the object's own io_context to RunOperation.
 */
#include "sdk/AsioWait.h"
#include "sdk/HostLookup.h"
#include "sdk/ProtocolCodes.h"

namespace tarvik::protocol {

namespace {

class UdpTransport final : public Transport {
public:
    bool Open(const std::string& host, uint16_t port, Deadline deadline)
    {
        const auto address = ResolveAddress(host, deadline);
        if (!address)
            return false;
        std::error_code error;
        // A connected socket hears only the terminal and learns of a closed port.
        socket_.connect({*address, port}, error);
        return !error;
    }

    uint32_t MaxChunk() const override { return kMaxUdpChunk; }

    bool Send(std::span<const uint8_t> packet, Deadline deadline) override
    {
        return Transfer([&](auto handler) { socket_.async_send(asio::buffer(packet.data(), packet.size()), handler); },
                        deadline);
    }

    bool Receive(std::vector<uint8_t>& packet, uint32_t maxLength, Deadline deadline) override
    {
        // The buffer is first sized for the largest datagram, then cut to what arrived. A datagram
        // longer than maxLength still leaves its bytes in `packet`, but the call returns false.
        packet.resize(kMaxDatagram);
        std::size_t received = 0;
        if (!Transfer([&](auto handler) { socket_.async_receive(asio::buffer(packet), handler); }, deadline,
                      &received)) {
            return false;
        }
        packet.resize(received);
        return received <= maxLength;
    }

private:
    static constexpr std::size_t kMaxDatagram = 65536;

    // The byte count reaches `transferred` only when a pointer is given; Send passes none.
    template <class Start> bool Transfer(Start start, Deadline deadline, std::size_t* transferred = nullptr)
    {
        return RunOperation(io_, socket_, start, deadline, transferred);
    }

    asio::io_context io_;
    asio::ip::udp::socket socket_{io_};
};
} // namespace

std::unique_ptr<Transport> OpenUdpTransport(const std::string& host, uint16_t port, Deadline deadline)
{
    auto transport = std::make_unique<UdpTransport>();
    if (!transport->Open(host, port, deadline))
        return nullptr;
    return transport;
}

} // namespace tarvik::protocol
