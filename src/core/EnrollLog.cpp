#include "core/EnrollLog.h"

#include <utility>

#include "core/DayTime.h"

namespace tarvik {

TEnrollLog::TEnrollLog(int32_t DevId, std::string Text, TEnrollLogType LType)
    : LogTimeStamp(Now()), LogType(LType), DeviceId(DevId), LogText(std::move(Text))
{
}

} // namespace tarvik
