/*
 * Passes the state to sd_notify and leaves NOTIFY_SOCKET set for later calls.
 */
#include "SystemdNotify.h"

#include <systemd/sd-daemon.h>

namespace tarvik::daemon {

void NotifySystemd(const std::string& state)
{
    sd_notify(0, state.c_str());
}

} // namespace tarvik::daemon
