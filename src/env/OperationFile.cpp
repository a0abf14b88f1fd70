#include "env/OperationFile.h"

#include <cstdio>

#include "core/DayTime.h"
#include "env/AtomicFile.h"
#include "env/FileError.h"
#include "env/Guid.h"
#include "env/PackedFile.h"
#include "env/Settings.h"

namespace tarvik {
namespace {

// More copies than two imports a minute could ever make; past it something else is wrong.
constexpr int kMaxCopies = 1000;

} // namespace

void StampOperation(TEnrollDevice& Device, bool Stamp)
{
    if (!Stamp)
        return;
    const std::string guid = CreateGuidText();
    const int32_t number = TakeNextOperationId();
    Device.EnrollOperation.OperId = number;
    Device.EnrollOperation.OperGuid = guid;
}

std::string OperationFileName(const std::string& folder, int32_t deviceId, double dateTime, int copy)
{
    const DateTimeParts parts = DecodeDateTime(dateTime);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d", parts.year, parts.month, parts.day, parts.hour,
                  parts.minute);
    std::string name = folder;
    if (name.empty() || name.back() != '/')
        name += '/';
    name += "D" + std::to_string(deviceId) + "_" + stamp;
    if (copy > 1)
        name += "_" + std::to_string(copy);
    return name + ".edf";
}

bool SaveOperationFile(TEnrollDevice& device, std::string& fileName)
{
    // The file tells the payroll system which terminal it comes from, whatever the operation was
    // built with (a device read from the device list starts with number 0 and empty texts).
    TEnrollOperation& op = device.EnrollOperation;
    op.DeviceID = device.DeviceId;
    op.DeviceName = device.DeviceName;
    op.DeviceGuid = device.DeviceGuid;
    const double now = Now();
    const std::string first = OperationFileName(ImportedDataDir, device.DeviceId, now);
    AtomicFileWriter writer(first, kOperationFileMode);
    writer.Write(PackText(op.AsJSonStr()));
    for (int copy = 1; copy <= kMaxCopies; ++copy) {
        const std::string name = OperationFileName(ImportedDataDir, device.DeviceId, now, copy);
        if (writer.CommitIfNew(name)) {
            fileName = name;
            return true;
        }
    }
    throw EFileError(first, "every name up to copy " + std::to_string(kMaxCopies) + " is taken");
}

} // namespace tarvik
