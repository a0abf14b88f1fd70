/*
 * Appends the records an import cannot turn into movements to the device's held-records file, and
 * only after that succeeds logs how many and where.
 */
#include "device/RecordHolding.h"

#include <string>

#include "sys/PathText.h"

namespace tarvik {

void HoldRecords(TEnrollDevice& device, const std::vector<THeldRecord>& held)
{
    if (held.empty())
        return;
    AppendHeldRecords(device.DeviceId, held);
    device.AddLog("Records that cannot be imported: " + std::to_string(held.size()) + ", held in " +
                      sys::Utf8(HeldRecordsFilePath(device.DeviceId)),
                  eltError);
}

} // namespace tarvik
