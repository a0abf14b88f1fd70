#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "sys/File.h"

namespace tarvik::push {

// The attendance stamp the receiver holds for a terminal, kept in a file of its own as one
// fixed-width number rewritten in place, so that a process killed while writing it never leaves
// it short or empty. It is not flushed: a stamp lost with the computer's power costs only a
// resend, which the spool recognises.
//
// Terminals count their stamps in records or in seconds (since 1970 at the most), so no stamp
// they hold can be beyond the current second since 1970 and a day for a clock that is ahead:
// a larger one is forged, and would make the terminal hold back everything newer.
int64_t StampCeiling(std::chrono::system_clock::time_point now);

class PushStamp {
public:
    // Throws sys::ESystemError when the file cannot be opened.
    explicit PushStamp(const std::filesystem::path& file);

    int64_t Value() const { return FValue; }
    // Keeps the larger of the held and the given stamp.
    void Raise(int64_t stamp);

private:
    sys::File FFile;
    int64_t FValue = 0;
};

} // namespace tarvik::push
