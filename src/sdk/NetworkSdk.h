#pragma once

#include <memory>

#include "sdk/SdkTimeouts.h"
#include "sdk/TerminalSdk.h"

namespace tarvik {

// The SDK layer that speaks the terminals' network protocol (TCP, or UDP when the terminal
// refuses TCP). Serial and USB connections are not available here: they return false.
std::unique_ptr<TerminalSdk> CreateNetworkSdk(); // timeouts from the environment
std::unique_ptr<TerminalSdk> CreateNetworkSdk(const SdkTimeouts& timeouts);

} // namespace tarvik
