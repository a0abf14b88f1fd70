#pragma once

#include <asio/ip/address.hpp>
#include <functional>
#include <optional>
#include <string>

#include "sdk/Transport.h"

namespace tarvik::protocol {

// Looks a host name up; it may take as long as the system's resolver does.
using HostLookup = std::function<std::optional<asio::ip::address>(const std::string& host)>;

// A numeric address as it is; a host name looked up, the answer taken only until the deadline.
// The system's lookup cannot be interrupted, so it runs on a thread of its own that is left to
// finish alone when the deadline passes first.
std::optional<asio::ip::address> ResolveAddress(const std::string& host, Deadline deadline);

// Puts `lookup` in place of the system's lookup (tests); an empty one brings the system's back.
void SetHostLookup(HostLookup lookup);

} // namespace tarvik::protocol
