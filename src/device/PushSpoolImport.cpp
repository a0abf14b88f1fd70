#include "device/PushSpoolImport.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/DayTime.h"
#include "core/EmployeeNumber.h"
#include "device/LogReaders.h"
#include "device/RecordHolding.h"
#include "env/OperationFile.h"
#include "env/Settings.h"
#include "push/PushFiles.h"
#include "push/PushRecord.h"
#include "push/PushSpoolCompact.h"
#include "push/PushSpoolTake.h"
#include "sys/PathText.h"

namespace tarvik {

namespace {

struct Moment {
    double date = 0, time = 0;
};

// The record's day and time of day, or nothing for a moment that does not exist; the seconds are
// not kept, as with the terminals' records.
std::optional<Moment> MomentOf(const std::string& text)
{
    Moment m;
    const auto t = push::ParseRecordTime(text);
    if (!t || !TryEncodeDate(t->Year, t->Month, t->Day, m.date) || !TryEncodeTime(t->Hour, t->Minute, 0, 0, m.time))
        return std::nullopt;
    return m;
}

THeldRecord Held(const push::PushRecord& r, std::string reason)
{
    return {std::move(reason),
            {{"PIN", r.Pin},
             {"Time", r.Time},
             {"Status", std::to_string(r.Status)},
             {"Verify", std::to_string(r.Verify)},
             {"WorkCode", std::to_string(r.WorkCode)}}};
}

} // namespace

TEnrollDevConnectResult ConnectPushSpool(TEnrollDevice& device)
{
    device.DeviceSerial.clear();
    const auto folder = push::PushFolderPath();
    device.AddLog(" Connecting device : " + device.DeviceName +
                      " By push spool : " + sys::Utf8(push::SpoolFile(folder, device.DeviceId)),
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
    const auto count = static_cast<int32_t>(untaken.Records.size() + untaken.Unreadable.size());
    if (!device.DeviceSerial.empty())
        device.AddLog("Device Serial_No : " + device.DeviceSerial, eltInfo);
    op.OperTotalEnrolls = count;
    ReportProgress(device, count, 0);
    if (count < kFewestRecordsToImport) {
        device.AddLog(count == 0 ? "There are no records process will be ignored"
                                 : "Records counts are less than 5 process will be ignored",
                      eltWarn);
        return {TLogReadEnd::TooFew};
    }
    device.AddLog("Total records : " + std::to_string(count), eltInfo);
    device.AddLog("Lang Start importing process please wait", eltNormal);
    op.ReserveMovements(untaken.Records.size());
    // The first and last moments keep their records' own date and time: splitting a sum again
    // would lose the time's low digits.
    Moment earliest, latest;
    int32_t done = 0;
    std::vector<THeldRecord> held;
    for (const push::UnreadableLine& line : untaken.Unreadable)
        held.push_back({"a spool line that is not a record: " + line.Error, {{"Line", line.Text}}});
    for (const push::PushRecord& r : untaken.Records) {
        ReportProgress(device, count, ++done);
        const std::optional<int32_t> empId = EmployeeNumberOf(r.Pin);
        if (!empId) {
            held.push_back(Held(r, kHeldForPin));
            continue;
        }
        const std::optional<Moment> m = MomentOf(r.Time);
        if (!m) {
            held.push_back(Held(r, kHeldForMoment));
            continue;
        }
        if (op.Movements().empty() || m->date + m->time < earliest.date + earliest.time)
            earliest = *m;
        if (op.Movements().empty() || m->date + m->time > latest.date + latest.time)
            latest = *m;
        op.AddMovement(*empId, r.Status, m->date, m->time);
    }
    // Durable before the records are taken: a held record leaves the spool only into this file.
    HoldRecords(device, held);
    if (!WritesEachRecordOnce(device))
        device.AddLog(std::to_string(count) + " records in the spool, all written again: the spool keeps them",
                      eltWarn);
    device.AddLog("Import_done", eltOk);
    op.OperFirstMoveDate = earliest.date;
    op.OperFirstMoveTime = earliest.time;
    op.OperLastMoveDate = latest.date;
    op.OperLastMoveTime = latest.time;
    // Noted before the operation is saved: a crash after the save finds the note and the file.
    push::BeginTake(folder, device.DeviceId, untaken.To);
    return {TLogReadEnd::Whole, static_cast<int32_t>(held.size())};
}

bool EmptyPushSpool(TEnrollDevice& device)
{
    const auto folder = push::PushFolderPath();
    if (!WritesEachRecordOnce(device)) {
        push::DropTake(folder, device.DeviceId);
        return false;
    }
    // Taken records are not imported again, whether the device empties its log or keeps it.
    push::CommitTake(folder, device.DeviceId);
    const bool emptied = device.DeviceEmptySetting == kEmptyLogAfterImport;
    if (emptied)
        device.AddLog("Time attendance has been emptied", eltOk);
    try {
        push::CompactSpool(folder, device.DeviceId, push::kKeptTakenRecords);
    } catch (const std::exception& e) {
        // The records are saved and taken; the spool is only longer than it needs to be.
        device.AddLog(std::string("The spool could not be compacted; the next import tries again: ") + e.what(),
                      eltWarn);
    }
    return emptied;
}

} // namespace tarvik
