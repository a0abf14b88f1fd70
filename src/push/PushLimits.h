#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tarvik::push {

inline constexpr const char* kKeyPushMaxConnections = "_PushMaxConnections";
inline constexpr const char* kKeyPushMaxConnectionsPerAddress = "_PushMaxConnectionsPerAddress";
inline constexpr const char* kKeyPushHeaderTimeoutSecs = "_PushHeaderTimeoutSecs";
inline constexpr const char* kKeyPushIdleTimeoutSecs = "_PushIdleTimeoutSecs";
inline constexpr const char* kKeyPushMinBodyRate = "_PushMinBodyRate";
inline constexpr const char* kKeyPushSpoolQuotaMB = "_PushSpoolQuotaMB";

// What the receiver lets its callers take: its port faces every machine that reaches the
// terminals, so each resource a caller can hold is bounded, and callers from one address cannot
// take what terminals at other addresses need.
struct PushLimits {
    // Connections open at once, in all and from one address (an IPv6 caller's address counts by
    // its /64 network, which one machine can fill). The total is lowered to what the process may
    // open.
    std::size_t MaxConnections = 4096;
    std::size_t MaxConnectionsPerAddress = 64;
    // A request's header must have come whole this long after its first byte (a new connection's
    // first request: after the connection); an answer must have been taken by the caller in it.
    std::chrono::seconds HeaderTimeout{30};
    // A connection without a request under way is closed after this long.
    std::chrono::seconds IdleTimeout{60};
    // A body must come at this many bytes a second at least, after a first HeaderTimeout.
    std::size_t MinBodyRate = 4096;
    // The largest body, and the largest request line and header together.
    std::size_t MaxBodyBytes = 4 * 1024 * 1024;
    std::size_t MaxHeaderBytes = 8 * 1024;
    // Bodies held in memory at once, all connections together; past it a request is answered
    // "busy" for the terminal to send again later.
    std::size_t MaxBodiesBytes = 16 * 1024 * 1024;
    // A device's spool grows no further than this; past it uploads are refused until imports
    // take its records.
    uint64_t SpoolQuotaBytes = uint64_t{1024} * 1024 * 1024;
};

// The limits from section Public of the settings file: `_PushMaxConnections` (4096),
// `_PushMaxConnectionsPerAddress` (64), `_PushHeaderTimeoutSecs` (30), `_PushIdleTimeoutSecs` (60),
// `_PushMinBodyRate` (bytes a second, 4096) and `_PushSpoolQuotaMB` (1024). A missing or malformed
// value gives the default; one out of range the nearest that makes sense.
PushLimits LoadPushLimits();

} // namespace tarvik::push
