/*
 * Builds the saving steps an import uses. The operation file is always written, then either the
 * window program's whole device list or, for parallel runs, a mutex-guarded list that takes each
 * device's result from its copy.
 */
#include "import/ImportSaving.h"

#include "env/OperationFile.h"
#include "env/PackedFile.h"
#include "env/PushDevicesFile.h"
#include "env/ProgramFolder.h"

namespace tarvik {

std::string SaveProgramOperation(TEnrollDevice& device)
{
    StampOperation(device, true);
    std::string fileName;
    SaveOperationFile(device, fileName);
    return fileName;
}

TImportSaving ProgramImportSaving(TEnrollDevicesList& Devices)
{
    TImportSaving saving;
    saving.SaveOperation = SaveProgramOperation;
    // Devices is captured by reference and must outlive the returned saving.
    saving.SaveDevicesList = [&Devices](TEnrollDevice&) {
        WritePackedText(GetDevicesFilePath(), Devices.GetJSonText());
        WritePushDevicesFile(Devices);
    };
    return saving;
}

std::string TSharedDevicesList::Name(int32_t index)
{
    const std::lock_guard lock(FLock);
    return FDevices[index].DeviceName;
}

std::unique_ptr<TEnrollDevice> TSharedDevicesList::Copy(int32_t index)
{
    const std::lock_guard lock(FLock);
    const TEnrollDevice& device = FDevices[index];
    auto copy = std::make_unique<TEnrollDevice>(device.DeviceId);
    // The copy is rebuilt from the device's JSON text under the lock, so the importing thread
    // fills it without touching the list.
    copy->LoadFromJson(device.getJSonText());
    return copy;
}

void TSharedDevicesList::Publish(int32_t index, const TEnrollDevice& copy)
{
    const std::lock_guard lock(FLock);
    TEnrollOperation& operation = FDevices[index].EnrollOperation;
    operation = copy.EnrollOperation;
    // The list file holds no movements; the operation file has them.
    operation.ClearMovements();
    // The lock is still held while both files are written, so two devices that finish together
    // write one after the other.
    WritePackedText(GetDevicesFilePath(), FDevices.GetJSonText());
    WritePushDevicesFile(FDevices);
}

TImportSaving TSharedDevicesList::Saving(int32_t index)
{
    TImportSaving saving;
    saving.SaveOperation = SaveProgramOperation;
    saving.SaveDevicesList = [this, index](TEnrollDevice& copy) { Publish(index, copy); };
    return saving;
}

} // namespace tarvik
