#pragma once

#include <string>

namespace tarvik::protocol {

// Whether `text` is a numeric IPv4 or IPv6 address, or a host name as DNS writes one (labels of
// letters, digits and hyphens, neither beginning nor ending with a hyphen, the last one not all
// digits, so that "127.0.0.300" is no name).
bool IsAddressOrHostName(const std::string& text);

} // namespace tarvik::protocol
