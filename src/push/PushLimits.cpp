/*
 * Reads the receiver's limits from the settings file, starting each from its PushLimits default
 * and clamping the configured value into a fixed range. MaxBodyBytes, MaxHeaderBytes and
 * MaxBodiesBytes are not read and keep their defaults.
 */
#include "push/PushLimits.h"

#include <algorithm>

#include "env/IniFile.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"

namespace tarvik::push {

PushLimits LoadPushLimits()
{
    const IniDocument settings = ReadIniFile(GetSettingsFilePath());
    PushLimits limits;
    const auto read = [&](const char* key, auto fallback, int32_t least, int32_t most) {
        const auto value = IniInteger(settings.Value(kSettingsSection, key), static_cast<int32_t>(fallback));
        return std::clamp(value, least, most);
    };
    constexpr int32_t kDay = 86400;
    limits.MaxConnections = static_cast<std::size_t>(read(kKeyPushMaxConnections, limits.MaxConnections, 1, 1 << 20));
    limits.MaxConnectionsPerAddress = static_cast<std::size_t>(
        read(kKeyPushMaxConnectionsPerAddress, limits.MaxConnectionsPerAddress, 1, 1 << 20));
    limits.HeaderTimeout = std::chrono::seconds(read(kKeyPushHeaderTimeoutSecs, limits.HeaderTimeout.count(), 1, kDay));
    limits.IdleTimeout = std::chrono::seconds(read(kKeyPushIdleTimeoutSecs, limits.IdleTimeout.count(), 1, kDay));
    limits.MinBodyRate = static_cast<std::size_t>(read(kKeyPushMinBodyRate, limits.MinBodyRate, 1, 1 << 30));
    // The quota is read in MB and multiplied in 64 bits, so the largest value, 1 << 30 MB, gives
    // 2^50 bytes without overflow; the default of 1 GiB goes in as the fallback 1024.
    limits.SpoolQuotaBytes =
        uint64_t{1024 * 1024} *
        static_cast<uint64_t>(read(kKeyPushSpoolQuotaMB, limits.SpoolQuotaBytes / (1024 * 1024), 1, 1 << 30));
    return limits;
}

} // namespace tarvik::push
