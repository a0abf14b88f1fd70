#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "core/EnrollDevice.h"
#include "core/EnrollDevicesList.h"

namespace tarvik {

// How an import's records are kept; both steps run on the importing thread and throw when they fail.
struct TImportSaving {
    // Saves the operation just read, before the terminal's log may be emptied, and gives the name
    // of the file written. Without it nothing is saved and no terminal's log is emptied.
    std::function<std::string(TEnrollDevice& device)> SaveOperation;
    // After a successful import: records the device's last operation (the device list file).
    std::function<void(TEnrollDevice& device)> SaveDevicesList;
};

// The program's operation file: the operation stamped with the next operation number, then
// written into ImportedDataDir. Gives the file's name.
std::string SaveProgramOperation(TEnrollDevice& device);

// How the window program keeps an import of a device of `Devices`: its operation file, then the
// whole device list written to the device list file.
TImportSaving ProgramImportSaving(TEnrollDevicesList& Devices);

// The device list of a run that imports several devices at once, each into a copy of its own so
// that writing the list never reads a device that another thread is filling. The list and its
// file have one writer at a time.
class TSharedDevicesList {
public:
    explicit TSharedDevicesList(TEnrollDevicesList& Devices) : FDevices(Devices) {}

    std::string Name(int32_t index);
    // A device that imports without touching the list: its settings and last operation.
    std::unique_ptr<TEnrollDevice> Copy(int32_t index);
    // Takes over the copy's last operation, without its movements, and writes the device list file.
    void Publish(int32_t index, const TEnrollDevice& copy);

    // Operation file and list file, for the copy of the device at `index`.
    TImportSaving Saving(int32_t index);

private:
    TEnrollDevicesList& FDevices;
    std::mutex FLock;
};

} // namespace tarvik
