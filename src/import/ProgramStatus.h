#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "env/RunHistory.h"
#include "service/ServiceManager.h"

namespace tarvik {

class TEnrollDevicesList;

// A push device and how long ago the receiver last heard its terminal; never, when it has not.
struct TPushDeviceHeard {
    int32_t Id = 0;
    std::string Name;
    std::optional<std::chrono::seconds> Ago;
};

// What the administrator sees of the work done in the background: the import service and the
// receiver, the automatic import's last run and its next time, and each push terminal's last call.
// The window's status and `tarvik-service status` show it.
struct TProgramStatus {
    TService_Status Service = stNotInstalled;
    TService_Status Receiver = stNotInstalled;
    std::optional<double> NextRun;            // local day count; none while the automatic import is off
    bool ImportDue = false;                   // the day's run is due: the service runs it at its next check
    std::vector<TRunHistoryEntry> LastRun;    // the last automatic run's lines; none before the first
    std::string HistoryProblem;               // why the run history could not be read, if it could not
    std::vector<TPushDeviceHeard> PushDevices; // in list order
    int32_t Devices = 0;                      // the devices of the list
};

// The status now, from the service manager of each service, the settings in memory (the automatic
// import and its time, the last import), the run history and the receiver's marks in the program
// folder, and the device list.
TProgramStatus ReadProgramStatus(const TServiceManager& service, const TServiceManager& receiver,
                                 const TEnrollDevicesList& devices, std::chrono::system_clock::time_point now);

} // namespace tarvik
