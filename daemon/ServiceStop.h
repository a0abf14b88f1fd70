#pragma once

#include <functional>
#include <stop_token>

#include "Journal.h"

namespace tarvik::daemon {

// What a service does at a request to stop: tells its service manager that it is stopping, says
// so in the journal, and requests the stop of `stop`.
std::function<void()> StopAsAService(TJournal& journal, std::stop_source& stop);

} // namespace tarvik::daemon
