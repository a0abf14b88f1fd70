#include "env/DevicesFile.h"

#include <filesystem>
#include <system_error>

#include "env/PackedFile.h"
#include "env/ProgramFolder.h"
#include "env/PushDevicesFile.h"
#include "sys/PathText.h"

namespace tarvik {

std::string ReadDevicesFile(TEnrollDevicesList& devices, std::error_code* systemError)
{
    devices.LoadFromJson({}); // an empty text empties the list
    const std::string fileName = GetDevicesFilePath();
    std::error_code missing;
    if (!std::filesystem::exists(sys::PathOf(fileName), missing) && !missing)
        return {};
    PackedContents contents;
    if (std::string problem = ReadPackedFile(fileName, kPackedTag, 0, contents, systemError);
        !problem.empty())
        return problem;
    if (!devices.LoadFromJson(UnpackText(std::move(contents))))
        return "the file holds no device list document";
    return {};
}

std::string DevicesFileUnreadable(const std::string& reason)
{
    return "The device list " + GetDevicesFilePath() + " cannot be read: " + reason;
}

void WriteDevicesFile(const TEnrollDevicesList& devices)
{
    WritePackedText(GetDevicesFilePath(), devices.GetJSonText());
    // The receiver of pushed records may not read the list, which holds the terminals' passwords.
    WritePushDevicesFile(devices);
}

} // namespace tarvik
