/*
 * Carries packets over a TCP socket driven by the transport's own asio io_context.
 * OpenTcpTransport resolves the host and connects before the deadline, or returns null with the
 * reason. Each packet goes out behind its TcpPrefix in one gathered write. It comes in as the
 * 8-byte prefix, followed by exactly the length that prefix announces. Every connect, read and
 * write runs through RunOperation with the caller's deadline.
 */
#include <array>

#include "sdk/AsioWait.h"
#include "sdk/HostLookup.h"
#include "sdk/Packet.h"
#include "sdk/ProtocolCodes.h"

namespace tarvik::protocol {

namespace {

class TcpTransport final : public Transport {
public:
    // A failed lookup gives NameNotFound, a refused connection gives Refused, and anything else
    // gives NoAnswer.
    bool Open(const std::string& host, uint16_t port, Deadline deadline, TConnectFailure& why)
    {
        const auto address = ResolveAddress(host, deadline);
        if (!address) {
            why = TConnectFailure::NameNotFound;
            return false;
        }
        const asio::ip::tcp::endpoint terminal(*address, port);
        std::error_code error;
        // The connect completion is passed on in the two-argument form that RunOperation's handler
        // takes, with 0 bytes.
        const bool connected = RunOperation(
            io_, socket_,
            [&](auto handler) { socket_.async_connect(terminal, [handler](std::error_code ec) { handler(ec, 0); }); },
            deadline, nullptr, &error);
        std::error_code ignored;
        // Turning on no_delay sends each small packet at once. A failure to set it is ignored.
        if (connected)
            socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
        else
            why = error == asio::error::connection_refused ? TConnectFailure::Refused : TConnectFailure::NoAnswer;
        return connected;
    }

    uint32_t MaxChunk() const override { return kMaxTcpChunk; }

    bool Send(std::span<const uint8_t> packet, Deadline deadline) override
    {
        // The prefix announces the packet's length without counting itself.
        const auto prefix = TcpPrefix(static_cast<uint32_t>(packet.size()));
        const std::array<asio::const_buffer, 2> buffers = {asio::buffer(prefix),
                                                           asio::buffer(packet.data(), packet.size())};
        return Transfer([&](auto handler) { asio::async_write(socket_, buffers, handler); }, deadline);
    }

    bool Receive(std::vector<uint8_t>& packet, uint32_t maxLength, Deadline deadline) override
    {
        std::array<uint8_t, kTcpPrefixSize> prefix{};
        if (!Transfer([&](auto handler) { asio::async_read(socket_, asio::buffer(prefix), handler); }, deadline)) {
            return false;
        }
        // maxLength bounds the resize below, so an announced length cannot force a larger
        // allocation. A rejected prefix fails the receive.
        const auto length = ParseTcpPrefix(prefix, maxLength);
        if (!length)
            return false;
        packet.resize(*length);
        // async_read completes only when the whole packet buffer is filled.
        return Transfer([&](auto handler) { asio::async_read(socket_, asio::buffer(packet), handler); }, deadline);
    }

private:
    template <class Start> bool Transfer(Start start, Deadline deadline)
    {
        return RunOperation(io_, socket_, start, deadline);
    }

    asio::io_context io_;
    asio::ip::tcp::socket socket_{io_};
};
} // namespace

// why may be null, and it is written only on failure.
std::unique_ptr<Transport> OpenTcpTransport(const std::string& host, uint16_t port, Deadline deadline,
                                            TConnectFailure* why)
{
    auto transport = std::make_unique<TcpTransport>();
    TConnectFailure failure = TConnectFailure::None;
    if (!transport->Open(host, port, deadline, failure)) {
        if (why)
            *why = failure;
        return nullptr;
    }
    return transport;
}

} // namespace tarvik::protocol
