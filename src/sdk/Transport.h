#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sdk/ConnectFailure.h"

namespace tarvik::protocol {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// One open connection to a terminal that moves whole packets (header and data) under deadlines.
// After any failed call the transport is unusable and the caller drops it.
class Transport {
public:
    virtual ~Transport() = default;

    // The largest chunk that one DATA_READY asks for over this transport.
    virtual uint32_t MaxChunk() const = 0;

    virtual bool Send(std::span<const uint8_t> packet, Deadline deadline) = 0;
    // The next packet; false on a timeout, a closed or broken connection, or a packet longer
    // than maxLength (a protocol error, never an allocation).
    virtual bool Receive(std::vector<uint8_t>& packet, uint32_t maxLength, Deadline deadline) = 0;
};

// nullptr when the address cannot be resolved or the connection is refused or not made in time;
// `why` then says which.
std::unique_ptr<Transport> OpenTcpTransport(const std::string& host, uint16_t port, Deadline deadline,
                                            TConnectFailure* why = nullptr);
// UDP needs no handshake: nullptr only when the address cannot be resolved in time.
std::unique_ptr<Transport> OpenUdpTransport(const std::string& host, uint16_t port, Deadline deadline);

// Opens a connection to a terminal, each attempt within `connectTimeout`; nullptr when none
// can be made. `why` says what an attempt met that keeps a terminal from answering (a refused
// TCP connection, a name not found), also when a later attempt opened a connection; else it stays
// as it is. Tests and fuzzing give scripted transports through it.
using TransportOpener = std::function<std::unique_ptr<Transport>(const std::string& host, uint16_t port,
                                                                 Clock::duration connectTimeout, TConnectFailure& why)>;

// TCP first, UDP on the same port when the terminal does not accept TCP.
std::unique_ptr<Transport> OpenNetworkTransport(const std::string& host, uint16_t port, Clock::duration connectTimeout,
                                                TConnectFailure& why);

} // namespace tarvik::protocol
