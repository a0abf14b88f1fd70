#pragma once

#include <chrono>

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

} // namespace tarvik
