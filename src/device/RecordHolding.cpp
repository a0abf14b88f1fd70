#include "device/RecordHolding.h"

#include <string>

namespace tarvik {

void HoldRecords(TEnrollDevice& device, const std::vector<THeldRecord>& held)
{
    if (held.empty())
        return;
    AppendHeldRecords(device.DeviceId, held);
    device.AddLog("Records that cannot be imported: " + std::to_string(held.size()) + ", held in " +
                      HeldRecordsFilePath(device.DeviceId),
                  eltError);
}

} // namespace tarvik
