#include "push/PushStamp.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tarvik::push {

namespace {

constexpr std::size_t kWidth = 20;

} // namespace

int64_t StampCeiling(std::chrono::system_clock::time_point now)
{
    return std::chrono::duration_cast<std::chrono::seconds>((now + std::chrono::days{1}).time_since_epoch()).count();
}

PushStamp::PushStamp(const std::filesystem::path& file)
{
    FFd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
    char text[kWidth] = {};
    const ssize_t n = ::pread(FFd, text, kWidth, 0);
    if (n > 0) {
        const auto [end, error] = std::from_chars(text, text + n, FValue);
        if (error != std::errc{} || FValue < 0)
            FValue = 0;
    }
}

PushStamp::~PushStamp()
{
    ::close(FFd);
}

void PushStamp::Raise(int64_t stamp)
{
    if (stamp <= FValue)
        return;
    char text[kWidth + 2];
    std::snprintf(text, sizeof text, "%0*lld\n", static_cast<int>(kWidth), static_cast<long long>(stamp));
    if (::pwrite(FFd, text, kWidth + 1, 0) == static_cast<ssize_t>(kWidth + 1))
        FValue = stamp;
}

} // namespace tarvik::push
