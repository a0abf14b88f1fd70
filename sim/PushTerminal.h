#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>

namespace tarvik::sim {

// What a pushing terminal does wrong on purpose.
enum class PushFault {
    kNone,
    kStampReset,       // once everything is delivered, the terminal forgets its stamp and sends it all again
    kDuplicateUploads, // every upload answered OK is sent a second time
    kLostResults,      // the first result of each command never reaches the receiver
};

struct PushTerminalOptions {
    std::string url; // the receiver, "http://host:port"
    std::string serialNumber = "TRVKSIM0000001";
    std::size_t records = 0; // generated records the terminal holds
    std::size_t batch = 100; // most records in one upload
    // Wait after a failed request instead of the receiver's ErrorDelay, and between polls
    // instead of its Delay, where given.
    std::chrono::milliseconds errorDelay{-1};
    std::chrono::milliseconds pollDelay{-1};
    bool untilDelivered = false; // end once every record is answered OK and the fault is played
    PushFault fault = PushFault::kNone;
    // A line for each thing that happens: "upload <first> <count> ok|failed", "handshake <stamp>", "handshake failed",
    // "clock <YYYY-MM-DD HH:MM:SS>", "command <id> <return>", "result lost <id>", "stamp reset",
    // "delivered".
    std::function<void(const std::string&)> report;
};

// Plays the terminal until a stop is requested or, with untilDelivered, everything is delivered.
void RunPushTerminal(const PushTerminalOptions& options, std::stop_token stop);

// Nothing for an unknown name; names: none, stamp-reset, duplicate-uploads, lost-results.
bool ParsePushFault(const std::string& text, PushFault& fault);

} // namespace tarvik::sim
