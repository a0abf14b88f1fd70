/*
 * Builds the stop callback that a service hands to its stop requests.
 */
#include "ServiceStop.h"

#include "sys/ServiceProcess.h"

namespace tarvik::daemon {

std::function<void()> StopAsAService(TJournal& journal, std::stop_source& stop)
{
    // Captured by reference: journal and stop must outlive the callback.
    return [&journal, &stop] {
        sys::TellServiceStopping();
        journal.Write(eltInfo, "Stopping");
        stop.request_stop();
    };
}

} // namespace tarvik::daemon
