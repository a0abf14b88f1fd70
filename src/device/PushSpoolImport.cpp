#include "device/PushSpoolImport.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include "core/DayTime.h"
#include "device/DecimalText.h"
#include "device/LogReaders.h"
#include "env/Settings.h"
#include "push/PushFiles.h"
#include "push/PushRecord.h"
#include "push/PushSpoolCompact.h"
#include "push/PushSpoolTake.h"

namespace tarvik {

namespace {

// Whether an operation file of the device ("D<id>_....edf") was written into the folder of
// imported data at or after `since`.
bool OperationSavedSince(int32_t deviceId, std::filesystem::file_time_type since)
{
    const std::string prefix = "D" + std::to_string(deviceId) + "_";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(ImportedDataDir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".edf") && entry.last_write_time(error) >= since && !error)
            return true;
    }
    return false;
}

struct Moment {
    double date = 0, time = 0;
};

// The record's day and time of day; the seconds are not kept, as with the terminals' records.
Moment MomentOf(const std::string& text)
{
    Moment m;
    const auto t = push::ParseRecordTime(text);
    if (!t || !TryEncodeDate(t->Year, t->Month, t->Day, m.date) || !TryEncodeTime(t->Hour, t->Minute, 0, 0, m.time))
        throw std::invalid_argument("The spool holds a record with a time that does not exist: " + text);
    return m;
}

} // namespace

TEnrollDevConnectResult ConnectPushSpool(TEnrollDevice& device)
{
    device.DeviceSerial.clear();
    const auto folder = push::PushFolderPath();
    device.AddLog(" Connecting device : " + device.DeviceName +
                      " By push spool : " + push::SpoolFile(folder, device.DeviceId).string(),
                  eltNormal);
    push::SettleTake(folder, device.DeviceId, [&](std::filesystem::file_time_type since) {
        return OperationSavedSince(device.DeviceId, since);
    });
    device.DeviceSerial = device.DeviceSerialNo;
    device.FConnected = true;
    device.AddLog(" Connection successfully with : " + device.DeviceName, eltOk);
    return ecrOk;
}

TLogRead ReadPushSpool(TEnrollDevice& device)
{
    const auto folder = push::PushFolderPath();
    const push::UntakenRecords untaken = push::ReadUntaken(folder, device.DeviceId);
    TEnrollOperation& op = device.EnrollOperation;
    const auto count = static_cast<int32_t>(untaken.Records.size());
    if (!device.DeviceSerial.empty())
        device.AddLog("Device Serial_No : " + device.DeviceSerial, eltInfo);
    op.OperTotalEnrolls = count;
    ReportProgress(device, count, 0);
    if (count < kFewestRecordsToImport) {
        device.AddLog(count == 0 ? "There are no records process will be ignored"
                                 : "Records counts are less than 5 process will be ignored",
                      eltWarn);
        return TLogRead::TooFew;
    }
    device.AddLog("Total records : " + std::to_string(count), eltInfo);
    device.AddLog("Lang Start importing process please wait", eltNormal);
    op.ReserveMovements(untaken.Records.size());
    // The first and last moments keep their records' own date and time: splitting a sum again
    // would lose the time's low digits.
    Moment earliest, latest;
    int32_t done = 0;
    for (const push::PushRecord& r : untaken.Records) {
        int32_t empId = 0;
        if (!TryDecimal(r.Pin, empId)) {
            op.ClearMovements();
            device.AddLog("The enrolment number \"" + r.Pin + "\" is not a number; the spool keeps its records",
                          eltError);
            return TLogRead::Failed;
        }
        const Moment m = MomentOf(r.Time);
        if (done == 0 || m.date + m.time < earliest.date + earliest.time)
            earliest = m;
        if (done == 0 || m.date + m.time > latest.date + latest.time)
            latest = m;
        op.AddMovement(empId, r.Status, m.date, m.time);
        ReportProgress(device, count, ++done);
    }
    device.AddLog("Import_done", eltOk);
    op.OperFirstMoveDate = earliest.date;
    op.OperFirstMoveTime = earliest.time;
    op.OperLastMoveDate = latest.date;
    op.OperLastMoveTime = latest.time;
    // Noted before the operation is saved: a crash after the save finds the note and the file.
    push::BeginTake(folder, device.DeviceId, untaken.To);
    return TLogRead::Whole;
}

bool EmptyPushSpool(TEnrollDevice& device)
{
    const auto folder = push::PushFolderPath();
    if (device.DeviceEmptySetting != 1) {
        push::DropTake(folder, device.DeviceId);
        return false;
    }
    push::CommitTake(folder, device.DeviceId);
    device.AddLog("Time attendance has been emptied", eltOk);
    try {
        push::CompactSpool(folder, device.DeviceId, push::kKeptTakenRecords);
    } catch (const std::exception& e) {
        // The records are saved and taken; the spool is only longer than it needs to be.
        device.AddLog(std::string("The spool could not be compacted; the next import tries again: ") + e.what(),
                      eltWarn);
    }
    return true;
}

} // namespace tarvik
