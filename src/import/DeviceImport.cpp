#include "import/DeviceImport.h"

#include <exception>

#include "device/AttendanceImport.h"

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

// How a device's import ended, from how ImportData ended.
TImportOutcome OutcomeOf(const TEnrollDevice& device, const TImportDataOutcome& imported)
{
    switch (imported.result) {
    case TImportResult::Imported:
        return TImportOutcome::Imported;
    case TImportResult::NothingToImport:
        return TImportOutcome::TooFewRecords;
    case TImportResult::NothingNew:
        return TImportOutcome::NothingNew;
    case TImportResult::Failed:
        break;
    }
    // Serial and USB terminals are out of reach on this platform; trying again changes nothing.
    return imported.failure == TImportFailure::NotConnected && device.DeviceConnSettings.ConnectionType == edcEtherNet
               ? TImportOutcome::NotConnected
               : TImportOutcome::Failed;
}

} // namespace

TDeviceImportResult ImportDevice(TEnrollDevice& device, const TImportSaving& saving, const TImportLineSink& addLine,
                                 const TEnrollProgress& progress)
{
    TDeviceImportResult result;
    const auto errorLine = [&](const std::string& text) {
        result.reason = text;
        addLine(text, TEnrollLog(device.DeviceId, text, eltError));
    };

    // The device writes into a list of this thread; each line moves on as it comes.
    TLogStrings lines;
    const auto refresh = [&](TEnrollDevice& sender) {
        const TLogStrings::Line& last = sender.LogStrings->Last();
        addLine(last.Text, *last.Log);
        sender.LogStrings->Clear();
    };
    TSaveImportedOperation save;
    if (saving.SaveOperation)
        save = [&](TEnrollDevice& imported) { result.fileName = saving.SaveOperation(imported); };

    TImportDataOutcome imported;
    try {
        imported = ImportData(device, &lines, progress, refresh, 0, save);
    } catch (...) {
        errorLine("Error importing device : " + device.DeviceName + " / " + Reason(std::current_exception()));
        return result;
    }
    result.outcome = OutcomeOf(device, imported);
    result.emptied = imported.emptied;
    result.reason = imported.reason;
    result.held = imported.held;
    // The other steps write their own error lines.
    if (imported.failure == TImportFailure::NotImportable)
        errorLine(imported.reason);
    if (result.outcome != TImportOutcome::Imported)
        return result;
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
