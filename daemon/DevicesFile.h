#pragma once

#include "core/EnrollDevicesList.h"

namespace tarvik::daemon {

// The device list file of the program folder into `devices`; a missing file is an empty list.
// Throws EServiceFileError when the file is there but unreadable or not a device list. The
// settings must be loaded first (the packed files' key).
void ReadDevicesList(TEnrollDevicesList& devices);

} // namespace tarvik::daemon
