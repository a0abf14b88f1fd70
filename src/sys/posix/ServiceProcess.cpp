/*
 * Reports service state to systemd through sd_notify. Running as a service just calls the body,
 * and service logging returns false.
 */
#include "sys/ServiceProcess.h"

#include <systemd/sd-daemon.h>

namespace tarvik::sys {

namespace {

void Notify(const std::string& state)
{
    sd_notify(0, state.c_str());
}

} // namespace

int RunAsService(const std::string&, const std::function<int()>& body)
{
    return body();
}

void TellServiceReady(const std::string& status)
{
    // READY and STATUS go in one newline-separated message.
    Notify(status.empty() ? "READY=1" : "READY=1\nSTATUS=" + status);
}

void TellServiceStatus(const std::string& status)
{
    Notify("STATUS=" + status);
}

void TellServiceStopping()
{
    Notify("STOPPING=1");
}

bool WriteServiceLog(int, std::string_view)
{
    return false;
}

} // namespace tarvik::sys
