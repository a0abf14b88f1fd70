#include "import/DeviceImport.h"

#include <exception>

#include "device/AttendanceImport.h"
#include "device/DeviceConnection.h"

namespace tarvik {

namespace {

// What an error says, whatever was thrown.
std::string Reason(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Why a device's import came back without its records.
TImportOutcome FailureOf(const TEnrollDevice& device, bool errorLogged)
{
    if (device.FConnected)
        return !errorLogged && device.EnrollOperation.OperTotalEnrolls < 5 ? TImportOutcome::TooFewRecords
                                                                           : TImportOutcome::Failed;
    // Serial and USB terminals are out of reach on this platform; trying again changes nothing.
    return device.DeviceConnSettings.ConnectionType == edcEtherNet ? TImportOutcome::NotConnected
                                                                   : TImportOutcome::Failed;
}

} // namespace

TDeviceImportResult ImportDevice(TEnrollDevice& device, const TImportSaving& saving, const TImportLineSink& addLine,
                                 const TEnrollProgress& progress)
{
    TDeviceImportResult result;
    bool errorLogged = false;
    const auto line = [&](const std::string& text, const TEnrollLog& log) {
        errorLogged = errorLogged || log.LogType == eltError;
        addLine(text, log);
    };
    const auto errorLine = [&](const std::string& text) { line(text, TEnrollLog(device.DeviceId, text, eltError)); };

    if (!HasConnectRoutine(device.DeviceType)) {
        errorLine("Device " + device.DeviceName + " is of type " + std::to_string(device.DeviceType) +
                  ", which cannot be imported");
        return result;
    }

    // The device writes into a list of this thread; each line moves on as it comes.
    TLogStrings lines;
    const auto refresh = [&](TEnrollDevice& sender) {
        const TLogStrings::Line& last = sender.LogStrings->Last();
        line(last.Text, *last.Log);
        sender.LogStrings->Clear();
    };
    TSaveImportedOperation save;
    if (saving.SaveOperation)
        save = [&](TEnrollDevice& imported) { result.fileName = saving.SaveOperation(imported); };

    device.FConnected = false;
    bool success = false;
    try {
        success = ImportData(device, &lines, progress, refresh, 0, save);
    } catch (...) {
        errorLine("Error importing device : " + device.DeviceName + " / " + Reason(std::current_exception()));
        return result;
    }
    if (!success) {
        result.outcome = FailureOf(device, errorLogged);
        return result;
    }
    result.outcome = TImportOutcome::Imported;
    if (saving.SaveDevicesList) {
        try {
            saving.SaveDevicesList(device);
        } catch (...) {
            errorLine("Error saving the devices list / " + Reason(std::current_exception()));
            result.outcome = TImportOutcome::Failed;
        }
    }
    return result;
}

} // namespace tarvik
