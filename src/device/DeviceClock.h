#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "core/EnrollDevice.h"
#include "sdk/TerminalSdk.h"

namespace tarvik {

// What setting a terminal's clock found and did.
struct TClockSync {
    bool connected = false;
    // The terminal's clock minus the computer's local time, when the clock could be read.
    std::optional<std::chrono::seconds> drift;
    bool set = false; // the clock was set and the terminal took it up
};

// Connects to the device's terminal (as its connect routine does, with its log lines), reads its
// clock, sets it to the computer's local time and has it take the change up (REFRESH_DATA), then
// disconnects. `localNow` gives the computer's local date and time.
TClockSync SyncDeviceClock(TEnrollDevice& device, const std::function<std::chrono::local_seconds()>& localNow);

// The clock of the terminal that `sdk` is connected to minus `localNow()`; none when it cannot be read.
std::optional<std::chrono::seconds> ReadClockDrift(TerminalSdk& sdk, int32_t machine,
                                                   const std::function<std::chrono::local_seconds()>& localNow);

// The computer's local date and time now, in the process's time zone.
std::chrono::local_seconds LocalNow();

} // namespace tarvik
