#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/EnrollDevice.h"
#include "sys/File.h"

namespace tarvik {

// Operation files are for a payroll system to pick up, which may run as another user.
inline constexpr sys::Permissions kOperationFileMode = sys::kSharedFile;

// With `Stamp` set, gives the device's operation the next operation number (written to the
// settings file at once, see TakeNextOperationId) and a new GUID (empty text when none could be
// made); without it, does nothing. Throws EIniFileException when the number cannot be written.
void StampOperation(TEnrollDevice& Device, bool Stamp);

// The name of an operation file: the folder (its separators the system's, whichever it was given
// with, and one after it), "D", the device number, "_", the local date and time as
// yyyy-mm-dd_hh-nn, then "_<copy>" from the second copy on, and ".edf".
std::string OperationFileName(const std::string& folder, int32_t deviceId, double dateTime, int copy = 1);

// Sets the operation's device number, name and GUID from the device, then writes its document
// as a packed file into ImportedDataDir, named for the device and the current local time; when
// that name is taken, the next free "_2", "_3", ... (no operation file ever replaces another).
// `fileName` receives the name written. True; throws sys::ESystemError, naming the file and the reason,
// when the file cannot be written.
bool SaveOperationFile(TEnrollDevice& device, std::string& fileName);

// Whether an operation file of the device ("D<id>_....edf") was written into ImportedDataDir at or
// after `since`: how an import that noted what it was saving tells, after a crash, whether the
// save happened.
bool OperationSavedSince(int32_t deviceId, std::filesystem::file_time_type since);

} // namespace tarvik
