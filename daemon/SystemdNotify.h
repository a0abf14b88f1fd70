#pragma once

#include <string>

namespace tarvik::daemon {

// Tells systemd (when it started this process) how the service is doing: "READY=1",
// "STOPPING=1", "STATUS=...".
void NotifySystemd(const std::string& state);

} // namespace tarvik::daemon
