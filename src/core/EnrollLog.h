#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

// The kind of an import log line.
enum TEnrollLogType : uint8_t { eltOk, eltWarn, eltError, eltInfo, eltNormal };

// One line of the running import log: when it was made, its kind, the device that wrote it.
struct TEnrollLog {
    TEnrollLog(int32_t DevId, std::string Text, TEnrollLogType LType);

    double LogTimeStamp; // local date and time, to the millisecond
    TEnrollLogType LogType;
    int32_t DeviceId;
    std::string LogText;
};

} // namespace tarvik
