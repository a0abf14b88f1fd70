#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/EnrollDevice.h"

// A terminal that sends its own records is never called: it counts as connected while the
// receiver of pushed records heard it lately.
namespace tarvik {

// A terminal polls every few seconds; one silent for longer than this is taken as gone.
inline constexpr std::chrono::minutes kPushHeardWithin{3};

// ecrOk when the receiver heard the device's terminal within kPushHeardWithin, else ecrTimeout;
// with the connecting and result lines of `device`. Sets FConnected, and DeviceSerial on success.
TEnrollDevConnectResult ConnectPush(TEnrollDevice& device);

// Whether the receiver heard the terminal of device `DeviceId` within kPushHeardWithin.
bool PushTerminalHeard(int32_t DeviceId);

// Whether the spool of device `DeviceId` exists and can be read: what its terminal sent can then be
// imported, whether the terminal is still heard or not.
bool PushSpoolReadable(int32_t DeviceId);

// The network address a push device's terminal is to post from, written as the receiver sees a
// caller's address: a numeric IPv4 or IPv6 address in its usual form ("10.0.0.7", "fe80::1"), an
// IPv4 address mapped into IPv6 as the IPv4 address. None for any other text (a host name, a
// typing error), which would never match a caller.
std::optional<std::string> PushTerminalAddress(const std::string& text);

} // namespace tarvik
