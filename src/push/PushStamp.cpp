/*
 * Keeps a terminal's stamp in a file as a zero-padded number of 20 digits and a newline at offset
 * 0. The constructor reads it back, and Raise rewrites it only for a larger stamp.
 */
#include "push/PushStamp.h"

#include <charconv>
#include <cstdio>

#include "sys/SystemError.h"

namespace tarvik::push {

namespace {

constexpr std::size_t kWidth = 20;

} // namespace

int64_t StampCeiling(std::chrono::system_clock::time_point now)
{
    return std::chrono::duration_cast<std::chrono::seconds>((now + std::chrono::days{1}).time_since_epoch()).count();
}

PushStamp::PushStamp(const std::filesystem::path& file) : FFile(sys::File::Open(file, sys::OpenMode::ReadWriteCreate))
{
    char text[kWidth] = {};
    const std::size_t n = FFile.ReadAt(0, text);
    if (n > 0) {
        const auto [end, error] = std::from_chars(text, text + n, FValue);
        // An unreadable or negative number starts the stamp at 0.
        if (error != std::errc{} || FValue < 0)
            FValue = 0;
    }
}

void PushStamp::Raise(int64_t stamp)
{
    if (stamp <= FValue)
        return;
    char text[kWidth + 2];
    // Every write is the same 21 bytes, so it covers the old value whole: 42 is written as 18
    // zeros, "42" and a newline.
    std::snprintf(text, sizeof text, "%0*lld\n", static_cast<int>(kWidth), static_cast<long long>(stamp));
    try {
        FFile.WriteAt(0, std::string_view(text, kWidth + 1));
        FValue = stamp;
    } catch (const sys::ESystemError&) {
        // Kept as it was: a stamp that stays behind costs only a resend.
    }
}

} // namespace tarvik::push
