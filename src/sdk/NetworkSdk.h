#pragma once

#include <memory>

#include "sdk/SdkTimeouts.h"
#include "sdk/TerminalSdk.h"
#include "sdk/Transport.h"

namespace tarvik {

// The SDK layer that speaks the terminals' network protocol (TCP, or UDP when the terminal
// refuses TCP). Serial and USB connections are not available here: they return false.
std::unique_ptr<TerminalSdk> CreateNetworkSdk(); // timeouts from the environment
std::unique_ptr<TerminalSdk> CreateNetworkSdk(const SdkTimeouts& timeouts);
// The same over connections that `open` makes (scripted ones in tests and fuzzing).
std::unique_ptr<TerminalSdk> CreateNetworkSdk(const SdkTimeouts& timeouts, protocol::TransportOpener open);

} // namespace tarvik
