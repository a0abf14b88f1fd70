/*
 * Loads the program folder's device list for the service, treating an absent file as no devices
 * and a bad one as an error.
 */
#include "DevicesFile.h"

#include <filesystem>

#include "ServiceSettings.h"
#include "env/PackedFile.h"
#include "env/ProgramFolder.h"

namespace tarvik::daemon {

void ReadDevicesList(TEnrollDevicesList& devices)
{
    const std::string fileName = GetDevicesFilePath();
    std::error_code error;
    // An error while checking counts as a missing file, so the list is left as it was.
    if (!std::filesystem::exists(fileName, error))
        return;
    std::string text;
    if (!ReadPackedText(fileName, text) || !devices.LoadFromJson(text))
        throw EServiceFileError(fileName + ": unreadable, or not a device list");
}

} // namespace tarvik::daemon
