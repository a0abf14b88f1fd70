#pragma once

#include <memory>

#include "service/ServiceBackend.h"

namespace tarvik {

// The service manager of the system the program runs on: systemd, or Windows' service control
// manager.
std::shared_ptr<ServiceBackend> SystemServiceBackend();

} // namespace tarvik
