#pragma once

#include <string>
#include <system_error>

#include "core/EnrollDevicesList.h"

// The device list file of the program folder ("Devices.dev"): the one reader and the one writer
// of the file, for the windows, the imports, the service and the receiver alike.
namespace tarvik {

// Loads the device list file into `devices`; a missing file is an empty list. Empty text when
// the list was read; else why not (the file cannot be read, is not a packed file of this program,
// or holds no device list document), with the list left empty; `systemError` as ReadPackedFile's.
// The settings must be loaded first (the packed files' key).
std::string ReadDevicesFile(TEnrollDevicesList& devices, std::error_code* systemError = nullptr);
// The sentence for a device list file that ReadDevicesFile could not read: it names the file and
// the reason.
std::string DevicesFileUnreadable(const std::string& reason);

// Writes the list as the device list file, and the receiver's copy of its push devices: each whole
// and flushed, or not at all (the old file stays) with sys::ESystemError. Every write of the file
// goes through here.
void WriteDevicesFile(const TEnrollDevicesList& devices);

} // namespace tarvik
