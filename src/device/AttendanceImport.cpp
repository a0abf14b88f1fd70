#include "device/AttendanceImport.h"

#include <cmath>
#include <exception>

#include "core/DayTime.h"
#include "device/DeviceConnection.h"
#include "device/LogReaders.h"
#include "device/PushSpoolImport.h"
#include "env/DeliveredRecords.h"

namespace tarvik {

namespace {

using Reader = TLogRead (*)(TEnrollDevice&);
using ConnectRoutine = TEnrollDevConnectResult (*)(TEnrollDevice&);
using EmptyRoutine = bool (*)(TEnrollDevice&);

struct ImportRoute {
    ConnectRoutine connect = nullptr;
    Reader read = nullptr;
    EmptyRoutine empty = nullptr;        // after the records are saved
    const char* keeper = "the terminal"; // what still holds the records when they cannot be saved
    bool remembers = true;               // keeps a delivered-records store (LogReaders.h)
};

ImportRoute RouteOf(const TEnrollDevice& device)
{
    // A terminal that sends its own records has them waiting in its spool, whatever its kind.
    if (device.DeviceConnSettings.ConnectionType == edcPush)
        return {ConnectPushSpool, ReadPushSpool, EmptyPushSpool, "the spool", false};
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

TImportDataOutcome Failure(TImportFailure failure, std::string reason)
{
    return {TImportResult::Failed, failure, std::move(reason), false};
}

// Once the operation file is saved: the records the terminal still holds count as delivered, and
// a terminal emptied holds none. A failure here loses nothing: the next import settles the note.
void Delivered(TEnrollDevice& device, bool emptied)
{
    try {
        if (emptied)
            ForgetDelivered(device.DeviceId);
        else
            MarkDelivered(device.DeviceId);
    } catch (const std::exception& e) {
        device.AddLog(std::string("What was saved could not be noted as delivered; the next import does: ") + e.what(),
                      eltWarn);
    }
}

TImportDataOutcome ImportSteps(TEnrollDevice& device, int32_t NewOperID, const TSaveImportedOperation& Save)
{
    const ImportRoute route = RouteOf(device);
    if (route.connect == nullptr) {
        return Failure(TImportFailure::NotImportable, "Device " + device.DeviceName + " is of type " +
                                                          std::to_string(device.DeviceType) +
                                                          ", which cannot be imported");
    }
    TEnrollOperation& op = device.EnrollOperation;
    op.OperId = NewOperID;
    // An operation holds exactly the movements of its own import.
    op.ClearMovements();
    if (route.connect(device) != ecrOk)
        return Failure(TImportFailure::NotConnected, "No connection with " + device.DeviceName);
    const TLogRead read = route.read(device);
    if (read.end == TLogReadEnd::TooFew)
        return {TImportResult::NothingToImport};
    if (read.end == TLogReadEnd::NothingNew)
        return {TImportResult::NothingNew};
    if (read.end == TLogReadEnd::Failed)
        return Failure(TImportFailure::NotRead,
                       std::string("The log was not read whole; ") + route.keeper + " keeps its records");
    TImportDataOutcome outcome{TImportResult::Imported};
    outcome.held = read.held;
    const double now = Now();
    op.OperDate = std::trunc(now);
    op.OperTime = now - op.OperDate;
    const bool remembers = route.remembers && WritesEachRecordOnce(device);
    // The terminal's log is emptied only once the records just read are saved.
    if (!Save) {
        if (remembers)
            DropDelivery(device.DeviceId);
        return outcome;
    }
    try {
        Save(device);
    } catch (const std::exception& e) {
        outcome = Failure(TImportFailure::NotSaved,
                          std::string("The records could not be saved; ") + route.keeper + " keeps them: " + e.what());
        outcome.held = read.held;
        device.AddLog(outcome.reason, eltError);
        if (remembers)
            DropDelivery(device.DeviceId);
        return outcome;
    }
    outcome.emptied = route.empty(device);
    if (remembers)
        Delivered(device, outcome.emptied);
    return outcome;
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

TImportDataOutcome ImportData(TEnrollDevice& device, TLogStrings* LogStrs, const TEnrollProgress& ImportProgressProc,
                              const TEnrollLogRefresh& RefreshLog, int32_t NewOperID,
                              const TSaveImportedOperation& Save)
{
    DisconnectDevice(device);
    device.LogStrings = LogStrs;
    TImportDataOutcome outcome;
    try {
        if (ImportProgressProc) {
            device.FOnImportProgress = ImportProgressProc;
            ReportProgress(device, 100, 0);
        }
        if (RefreshLog)
            device.FOnRefreshLog = RefreshLog;
        outcome = ImportSteps(device, NewOperID, Save);
    } catch (...) {
        EndImport(device);
        throw;
    }
    EndImport(device);
    if (device.OnImportFinish())
        device.OnImportFinish()(device, outcome.Imported());
    return outcome;
}

} // namespace tarvik
