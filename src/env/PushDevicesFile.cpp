/*
 * Derives the push receiver's device list from the full device list and keeps it as a
 * TAB-separated text file in the Push folder. WritePushDevicesFile filters with PushDevicesOf,
 * joins number, serial and address into lines and writes them durably. ReadPushDevicesFile parses
 * the lines back with ParseEntry and drops malformed ones. Leaving out fields with control
 * characters keeps the format parseable, since no TAB or line end can enter a field.
 */
#include "env/PushDevicesFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>

#include "env/ProgramFolder.h"
#include "env/TextLines.h"
#include "sys/DurableFile.h"
#include "sys/File.h"
#include "sys/PathText.h"
#include "sys/SystemError.h"

namespace tarvik {

namespace {

bool HasControl(const std::string& text)
{
    // Only bytes below 0x20 and DEL count; the cast keeps UTF-8 bytes at 0x80 and above out.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// "<number>\t<serial>\t<address>"; false for anything else.
bool ParseEntry(std::string_view line, TPushDevice& device)
{
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    // Exactly two TABs: "7\tABC\t" parses with an empty address, while "7\tABC" and "7\tA\tB\tC"
    // do not.
    if (second == std::string_view::npos || line.find('\t', second + 1) != std::string_view::npos)
        return false;
    // The whole first field must be the number: "7x", an empty field and a value outside int32_t
    // all fail.
    const auto [end, error] = std::from_chars(line.data(), line.data() + first, device.DeviceId);
    if (error != std::errc{} || end != line.data() + first)
        return false;
    device.Serial = line.substr(first + 1, second - first - 1);
    device.Address = line.substr(second + 1);
    return !device.Serial.empty();
}

} // namespace

std::vector<TPushDevice> PushDevicesOf(const TEnrollDevicesList& list)
{
    std::vector<TPushDevice> devices;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TEnrollDevice& d = list[i];
        if (d.DeviceConnSettings.ConnectionType != edcPush || d.DeviceSerialNo.empty() ||
            HasControl(d.DeviceSerialNo) || HasControl(d.DeviceConnSettings.IpAddress))
            continue;
        devices.push_back({d.DeviceId, d.DeviceSerialNo, d.DeviceConnSettings.IpAddress});
    }
    return devices;
}

std::string PushDevicesFilePath()
{
    return ProgramFolderPath() + kPushFolderName + sys::kSeparator + "Devices.txt";
}

void WritePushDevicesFile(const TEnrollDevicesList& list)
{
    const std::string folder = ProgramFolderPath() + kPushFolderName;
    std::error_code missing;
    // EEXIST is accepted, for a folder made between the check and the creation.
    if (!std::filesystem::exists(sys::PathOf(folder), missing) && !CreateDirectoryForEveryone(folder) && errno != EEXIST)
        throw sys::ESystemError(errno, "Cannot create folder", sys::PathOf(folder));
    std::string text;
    for (const TPushDevice& d : PushDevicesOf(list))
        text += std::to_string(d.DeviceId) + '\t' + d.Serial + '\t' + d.Address + '\n';
    sys::WriteDurably(sys::PathOf(PushDevicesFilePath()), text, sys::kSharedFile);
}

std::optional<std::vector<TPushDevice>> ReadPushDevicesFile()
{
    const std::optional<sys::File> file = sys::File::OpenIfPresent(sys::PathOf(PushDevicesFilePath()), sys::OpenMode::Read);
    // Returns nullopt rather than an empty list, so a missing file and a file with no devices stay
    // apart.
    if (!file)
        return std::nullopt;
    const std::string text = file->ReadFrom(0);
    std::vector<TPushDevice> devices;
    for (const std::string_view line : LineViews(text)) {
        TPushDevice device;
        if (ParseEntry(line, device))
            devices.push_back(std::move(device));
    }
    return devices;
}

} // namespace tarvik
