#include "device/AttendanceImport.h"

#include <cmath>
#include <exception>

#include "core/DayTime.h"
#include "device/DeviceConnection.h"
#include "device/LogReaders.h"
#include "device/PushSpoolImport.h"

namespace tarvik {

namespace {

using Reader = TLogRead (*)(TEnrollDevice&);
using ConnectRoutine = TEnrollDevConnectResult (*)(TEnrollDevice&);
using EmptyRoutine = void (*)(TEnrollDevice&);

struct ImportRoute {
    ConnectRoutine connect = nullptr;
    Reader read = nullptr;
    EmptyRoutine empty = nullptr;        // after the records are saved
    const char* keeper = "the terminal"; // what still holds the records when they cannot be saved
};

ImportRoute RouteOf(const TEnrollDevice& device)
{
    // A terminal that sends its own records has them waiting in its spool, whatever its kind.
    if (device.DeviceConnSettings.ConnectionType == edcPush)
        return {ConnectPushSpool, ReadPushSpool, EmptyPushSpool, "the spool"};
    switch (device.DeviceType) {
    case edtFingerPrint:
        return {ConnectStandard, ReadFingerPrintLog, EmptyTerminalLog};
    case edtFingerPrintColored:
        return {ConnectStandard, ReadColoredLog, EmptyTerminalLog};
    case edtZKVer3:
        return {ConnectZKVer3, ReadZKVer3Log, EmptyTerminalLog};
    default:
        return {};
    }
}

bool SaveRecords(TEnrollDevice& device, const TSaveImportedOperation& Save, const ImportRoute& route)
{
    try {
        Save(device);
        return true;
    } catch (const std::exception& e) {
        device.AddLog(std::string("The records could not be saved; ") + route.keeper + " keeps them: " + e.what(),
                      eltError);
        return false;
    }
}

bool ImportSteps(TEnrollDevice& device, int32_t NewOperID, const TSaveImportedOperation& Save)
{
    const ImportRoute route = RouteOf(device);
    if (route.connect == nullptr)
        return false;
    TEnrollOperation& op = device.EnrollOperation;
    op.OperId = NewOperID;
    // An operation holds exactly the movements of its own import.
    op.ClearMovements();
    if (route.connect(device) != ecrOk)
        return false;
    const TLogRead read = route.read(device);
    if (read == TLogRead::Failed)
        return false;
    const double now = Now();
    op.OperDate = std::trunc(now);
    op.OperTime = now - op.OperDate;
    // The terminal's log is emptied only once the records just read are saved.
    if (!Save)
        return true;
    if (!SaveRecords(device, Save, route))
        return false;
    if (read == TLogRead::Whole)
        route.empty(device);
    return true;
}

// Closes the connection and detaches the log list, on every way out of an import.
void EndImport(TEnrollDevice& device)
{
    try {
        DisconnectDevice(device);
    } catch (...) {
        device.LogStrings = nullptr;
        throw;
    }
    device.LogStrings = nullptr;
}

} // namespace

bool ImportData(TEnrollDevice& device, TLogStrings* LogStrs, const TEnrollProgress& ImportProgressProc,
                const TEnrollLogRefresh& RefreshLog, int32_t NewOperID, const TSaveImportedOperation& Save)
{
    DisconnectDevice(device);
    device.LogStrings = LogStrs;
    bool result = false;
    try {
        if (ImportProgressProc) {
            device.FOnImportProgress = ImportProgressProc;
            ReportProgress(device, 100, 0);
        }
        if (RefreshLog)
            device.FOnRefreshLog = RefreshLog;
        result = ImportSteps(device, NewOperID, Save);
    } catch (...) {
        EndImport(device);
        throw;
    }
    EndImport(device);
    if (device.OnImportFinish())
        device.OnImportFinish()(device, result);
    return result;
}

} // namespace tarvik
