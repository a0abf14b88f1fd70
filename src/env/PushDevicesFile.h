#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/EnrollDevicesList.h"

namespace tarvik {

// What the receiver of pushed records knows of a push device: its number, its terminal's serial
// number and, where the device has one, the only address its pushes may come from.
struct TPushDevice {
    int32_t DeviceId = 0;
    std::string Serial;
    std::string Address;

    bool operator==(const TPushDevice&) const = default;
};

// The push devices of a device list: connection type 3 with a serial number (one without is never
// heard); a serial or address with a control character cannot be a terminal's and is left out.
std::vector<TPushDevice> PushDevicesOf(const TEnrollDevicesList& list);

// The receiver's own copy of the push devices, "Devices.txt" in the receiver's folder: the
// receiver runs as a user of its own that must never read the device list, which holds the
// terminals' communication passwords. One line per device, number, serial and address separated
// by TAB.
std::filesystem::path PushDevicesFilePath();

// Writes the receiver's copy from the device list, whole or not at all (mode 0644: the receiver's
// folder keeps others out). Whatever writes the device list calls it. Throws sys::ESystemError.
void WritePushDevicesFile(const TEnrollDevicesList& list);

// The receiver's copy; nothing when there is none yet. Throws sys::ESystemError when it cannot be
// read.
// Lines that are not entries are skipped.
std::optional<std::vector<TPushDevice>> ReadPushDevicesFile();

} // namespace tarvik
