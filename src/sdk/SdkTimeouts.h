#pragma once

#include <chrono>

namespace tarvik {

// How long the SDK layer waits: for a connection to open (each transport tried), for each
// answer, and for a whole dataset transfer.
struct SdkTimeouts {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds answer{10000};
    std::chrono::milliseconds transfer{300000};

    // The defaults, changed by TARVIK_CONNECT_TIMEOUT_MS, TARVIK_ANSWER_TIMEOUT_MS and
    // TARVIK_TRANSFER_TIMEOUT_MS when they hold a positive number of milliseconds.
    static SdkTimeouts FromEnvironment();
};

} // namespace tarvik
