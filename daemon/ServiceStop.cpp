#include "ServiceStop.h"

#include "SystemdNotify.h"

namespace tarvik::daemon {

std::function<void()> StopAsAService(TJournal& journal, std::stop_source& stop)
{
    return [&journal, &stop] {
        NotifySystemd("STOPPING=1");
        journal.Write(eltInfo, "Stopping");
        stop.request_stop();
    };
}

} // namespace tarvik::daemon
