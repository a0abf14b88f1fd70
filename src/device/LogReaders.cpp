#include "device/LogReaders.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "core/DayTime.h"
#include "core/EmployeeNumber.h"
#include "device/RecordHolding.h"
#include "device/SharedSdk.h"
#include "env/DeliveredRecords.h"

namespace tarvik {

namespace {

struct ReaderWording {
    const char* serial; // followed by DeviceSerial
    const char* noRecords;
    const char* fewerThan5;
    const char* start;
    const char* done;
};

constexpr ReaderWording kFingerPrintWording{"Device Serial_No : ", "There are no records process will be ignored",
                                            "Records counts are less than 5 process will be ignored",
                                            "Lang Start importing process please wait", "Import_done"};
constexpr ReaderWording kColoredWording{"Device Serial No : ", "There_are_no_records__process_will_be_ignored",
                                        "Records_counts_are_less_than_5__process_will_be_ignored",
                                        "Start importing process please wait", "Import done"};
constexpr ReaderWording kZKVer3Wording{"Device Serial_No : ", "here_are_no_records__process_will_be_ignored",
                                       "Records_counts_are_less_than_5__process_will_be_ignored",
                                       "Lang Start importing process please wait", "Import_done"};

// Fill levels, in percent of the capacity, from which the terminal's fill line warns and then
// is an error: a full terminal stops taking punches.
constexpr int64_t kFillingUp = 80;
constexpr int64_t kNearlyFull = 95;
// Movements reserved ahead at most, whatever count a terminal announces.
constexpr std::size_t kMostReserved = std::size_t{1} << 20;
// Fetch errors in a row after which the ZKVer3 reader gives up instead of asking for ever.
constexpr int kFetchErrorsInARow = 10;

// What all records of one read share: the earliest and latest moments, the count so far, and
// the records that cannot become movements. The moments are compared as date plus
// time, but each keeps its record's own date and time: splitting the sum again would lose the
// time's low digits.
struct ReadProgress {
    struct Moment {
        double date = 0;
        double time = 0;
        double At() const { return date + time; }
    };
    Moment earliest;
    Moment latest;
    int32_t done = 0;
    std::vector<THeldRecord> held;
    // What earlier operations delivered, for a device that writes each record once.
    std::optional<TDeliveredRecords> delivered;

    explicit ReadProgress(const TEnrollDevice& device)
    {
        if (WritesEachRecordOnce(device))
            delivered.emplace(device.DeviceId);
    }

    void Note(double date, double time)
    {
        const Moment moment{date, time};
        if (earliest.At() == 0)
            earliest = moment;
        if (latest.At() == 0)
            latest = moment;
        if (moment.At() < earliest.At())
            earliest = moment;
        if (moment.At() > latest.At())
            latest = moment;
    }
};

int LowWord(int32_t value)
{
    return static_cast<uint16_t>(value);
}

// A record as the terminal delivered it, before it becomes a movement.
struct FetchedRecord {
    std::string pin; // the terminal's enrolment number
    int32_t verify = 0, inOut = 0;
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
    std::optional<int32_t> second, workCode; // not delivered by the integer fetch
};

// The record with the terminal's fields as delivered, for the held-records file.
THeldRecord Held(const FetchedRecord& r, const char* reason)
{
    char time[80];
    std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d", r.year, r.month, r.day, r.hour, r.minute);
    std::string timeText = time;
    if (r.second) {
        std::snprintf(time, sizeof time, ":%02d", *r.second);
        timeText += time;
    }
    THeldRecord held{reason,
                     {{"PIN", r.pin},
                      {"Time", timeText},
                      {"Status", std::to_string(r.inOut)},
                      {"Verify", std::to_string(r.verify)}}};
    if (r.workCode)
        held.Fields.emplace_back("WorkCode", std::to_string(*r.workCode));
    return held;
}

// A read that ended before the last record the terminal counted.
void LogStoppedAnswering(TEnrollDevice& device, int32_t received)
{
    device.AddLog("The terminal stopped answering after " + std::to_string(received) + " of " +
                      std::to_string(device.EnrollOperation.OperTotalEnrolls) + " records; it keeps its records",
                  eltError);
}

// How full the terminal's log is, from its capacity; nothing when the terminal does not tell.
void LogFillLevel(TEnrollDevice& device, TerminalSdk& sdk, int32_t count)
{
    int32_t capacity = 0;
    if (!sdk.GetDeviceStatus(device.FFingerPrintDevID, kStatusAttendanceCapacity, capacity) || capacity <= 0)
        return;
    const int64_t hundredfold = int64_t{count} * 100;
    std::string line = "The terminal holds " + std::to_string(count) + " of " + std::to_string(capacity) +
                       " records (" + std::to_string(hundredfold / capacity) + "%)";
    if (hundredfold >= kNearlyFull * capacity)
        device.AddLog(line + "; it is nearly full and soon takes no more punches", eltError);
    else if (hundredfold >= kFillingUp * capacity)
        device.AddLog(line + "; it is filling up", eltWarn);
    else
        device.AddLog(line, eltInfo);
}

// Whether the SDK knows why the log it read could not be taken apart; the reason is then an
// error line.
bool SaidWhyLogUnread(TEnrollDevice& device, const TerminalSdk& sdk)
{
    const std::string failure = sdk.LastLogReadFailure();
    if (failure.empty())
        return false;
    device.AddLog(failure, eltError);
    return true;
}

// Steps shared by the readers up to the start of fetching. The SDK object to fetch from, or
// none when the read ends here as `ended` says.
TerminalSdk* StartRead(TEnrollDevice& device, const ReaderWording& wording, bool (TerminalSdk::*readAll)(int32_t),
                       TLogRead& ended)
{
    ended = {TLogReadEnd::Failed};
    TerminalSdk* sdk = SharedSdk();
    if (sdk == nullptr)
        return nullptr;
    TEnrollOperation& op = device.EnrollOperation;
    int32_t count = 0;
    if (!sdk->GetDeviceStatus(device.FFingerPrintDevID, kStatusAttendanceRecords, count))
        count = 0;
    // A terminal that counts no records has its log read to count them; one that cannot be
    // taken apart fails the import.
    if (SaidWhyLogUnread(device, *sdk))
        return nullptr;
    if (!device.DeviceSerial.empty())
        device.AddLog(wording.serial + device.DeviceSerial, eltInfo);
    op.OperTotalEnrolls = count;
    ReportProgress(device, count, 0);
    if (count < kFewestRecordsToImport) {
        device.AddLog(count == 0 ? wording.noRecords : wording.fewerThan5, eltWarn);
        ended = {TLogReadEnd::TooFew};
        return nullptr;
    }
    device.AddLog("Total records : " + std::to_string(count), eltInfo);
    LogFillLevel(device, *sdk, count);
    // The transfer is the long part of a read: the records received so far, from its bytes.
    int32_t arrived = 0;
    sdk->ReportTransferTo([&device, &arrived, count](uint64_t received, uint64_t total) {
        if (total == 0)
            return;
        arrived = static_cast<int32_t>(received * static_cast<uint64_t>(count) / total);
        ReportProgress(device, count, arrived);
    });
    const bool loaded = (sdk->*readAll)(device.FFingerPrintDevID);
    sdk->ReportTransferTo({});
    if (!loaded) {
        // The log is read whole before the first record is handed out: it did not arrive (the
        // records of its whole pieces did), or it arrived in no layout the SDK can take apart.
        if (!SaidWhyLogUnread(device, *sdk))
            LogStoppedAnswering(device, arrived);
        return nullptr;
    }
    device.AddLog(wording.start, eltNormal);
    op.ReserveMovements(std::min(static_cast<std::size_t>(count), kMostReserved));
    return sdk;
}

// Ends a read whose fetching is over: a read that missed records ends here (the next import reads
// them all again); a whole one holds the records that are not movements and writes its summary.
TLogRead FinishRead(TEnrollDevice& device, const ReaderWording& wording, const ReadProgress& read)
{
    if (read.done != device.EnrollOperation.OperTotalEnrolls) {
        device.AddLog("Records read: " + std::to_string(read.done) + " of " +
                          std::to_string(device.EnrollOperation.OperTotalEnrolls) + "; the terminal keeps its records",
                      eltError);
        return {TLogReadEnd::Failed};
    }
    TEnrollOperation& op = device.EnrollOperation;
    const std::string onTerminal = std::to_string(read.done) + " records on the terminal, ";
    if (read.delivered) {
        const std::size_t fresh = read.delivered->NewCount();
        // A terminal emptied after each import shows the documented lines while nothing repeats.
        if (fresh == 0 || fresh < read.delivered->Counted() || device.DeviceEmptySetting == kImportNewRecordsOnly)
            device.AddLog(onTerminal + std::to_string(fresh) + " new" + (fresh == 0 ? "; nothing to save" : ""),
                          eltInfo);
        if (fresh == 0) {
            // No operation file: the store only forgets what the terminal no longer holds.
            if (read.delivered->Forgets()) {
                read.delivered->Note();
                MarkDelivered(device.DeviceId);
            }
            return {TLogReadEnd::NothingNew};
        }
        // The operation counts the new records (held ones among them), as a whole read counts all.
        op.OperTotalEnrolls = static_cast<int32_t>(fresh);
    } else {
        device.AddLog(onTerminal + "all written again: the terminal keeps its log", eltWarn);
    }
    HoldRecords(device, read.held);
    device.AddLog(wording.done, eltOk);
    op.OperFirstMoveDate = read.earliest.date;
    op.OperFirstMoveTime = read.earliest.time;
    op.OperLastMoveDate = read.latest.date;
    op.OperLastMoveTime = read.latest.time;
    // Noted before the operation is saved: a crash after the save finds the note and the file.
    if (read.delivered) {
        try {
            read.delivered->Note();
        } catch (const std::exception&) {
            // A terminal to be emptied whose records are all new needs the note only if the clear
            // fails or a crash comes before it; without it those records are saved again, never lost.
            if (device.DeviceEmptySetting == kImportNewRecordsOnly ||
                read.delivered->NewCount() < read.delivered->Counted())
                throw;
        }
    }
    return {TLogReadEnd::Whole, static_cast<int32_t>(read.held.size())};
}

// Steps 3 to 6 of a record: count it; unless an earlier operation delivered it, place it in time
// and add its movement, or hold it when it cannot be one (its employee number, its date or its
// time); report progress. `second` is the record's, where the fetch call leaves it out. The
// reason it was held, or none.
const char* TakeRecord(TEnrollDevice& device, ReadProgress& read, const FetchedRecord& r, std::optional<int32_t> empId,
                       int32_t second)
{
    ++read.done;
    TEnrollOperation& op = device.EnrollOperation;
    if (read.delivered && !read.delivered->TakeNew(DeliveredRecordKey(r.pin, r.year, r.month, r.day, r.hour, r.minute,
                                                                      second, r.inOut, r.verify))) {
        ReportProgress(device, op.OperTotalEnrolls, read.done);
        return nullptr;
    }
    double date = 0, time = 0;
    const char* heldFor = nullptr;
    if (!empId)
        heldFor = kHeldForPin;
    else if (!TryEncodeDate(LowWord(r.year), LowWord(r.month), LowWord(r.day), date) ||
             !TryEncodeTime(r.hour, r.minute, 0, 0, time))
        heldFor = kHeldForMoment;
    if (heldFor != nullptr) {
        read.held.push_back(Held(r, heldFor));
    } else {
        read.Note(date, time);
        op.AddMovement(*empId, r.inOut, date, time);
    }
    ReportProgress(device, op.OperTotalEnrolls, read.done);
    return heldFor;
}

} // namespace

bool WritesEachRecordOnce(const TEnrollDevice& device)
{
    return device.DeviceEmptySetting == kImportNewRecordsOnly || device.DeviceEmptySetting == kEmptyLogAfterImport;
}

void ReportProgress(TEnrollDevice& device, int32_t TotalParts, int32_t Partscomplete)
{
    if (device.FOnImportProgress)
        device.FOnImportProgress(TotalParts, Partscomplete);
}

TLogRead ReadFingerPrintLog(TEnrollDevice& device)
{
    TLogRead ended;
    TerminalSdk* sdk = StartRead(device, kFingerPrintWording, &TerminalSdk::ReadGeneralLogData, ended);
    if (sdk == nullptr)
        return ended;
    ReadProgress read(device);
    FetchedRecord r;
    int32_t tMachine = 0, enroll = 0, eMachine = 0;
    while (sdk->GetGeneralLogData(device.FFingerPrintDevID, tMachine, enroll, eMachine, r.verify, r.inOut, r.year,
                                  r.month, r.day, r.hour, r.minute)) {
        r.pin = sdk->LastEnrollNumberText();
        // The integer stands for the terminal's number only where that number is an employee number.
        TakeRecord(device, read, r, EmployeeNumberOf(r.pin) ? std::optional<int32_t>(enroll) : std::nullopt,
                   sdk->LastRecordSecond());
    }
    return FinishRead(device, kFingerPrintWording, read);
}

TLogRead ReadColoredLog(TEnrollDevice& device)
{
    TLogRead ended;
    TerminalSdk* sdk = StartRead(device, kColoredWording, &TerminalSdk::ReadGeneralLogData, ended);
    if (sdk == nullptr)
        return ended;
    ReadProgress read(device);
    FetchedRecord r;
    int32_t second = 0, workCode = 0;
    while (sdk->SSR_GetGeneralLogData(device.FFingerPrintDevID, r.pin, r.verify, r.inOut, r.year, r.month, r.day,
                                      r.hour, r.minute, second, workCode)) {
        r.second = second;
        r.workCode = workCode;
        TakeRecord(device, read, r, EmployeeNumberOf(r.pin), second);
    }
    return FinishRead(device, kColoredWording, read);
}

TLogRead ReadZKVer3Log(TEnrollDevice& device)
{
    TLogRead ended;
    TerminalSdk* sdk = StartRead(device, kZKVer3Wording, &TerminalSdk::ReadAllSLogData, ended);
    if (sdk == nullptr)
        return ended;
    ReadProgress read(device);
    FetchedRecord r;
    std::string temperature;
    int32_t second = 0, workCode = 0, mask = 0;
    int fetchErrors = 0;
    for (;;) {
        // Each pass runs under a guard: an error is logged, and the next record is fetched.
        bool fetched = false;
        try {
            fetched =
                sdk->SSR_GetGeneralLogDataWithMask(device.FFingerPrintDevID, r.pin, r.verify, r.inOut, r.year, r.month,
                                                   r.day, r.hour, r.minute, second, workCode, mask, temperature);
            fetchErrors = 0;
        } catch (const std::exception& e) {
            device.AddLog(std::string("Error / ") + e.what(), eltError);
            if (++fetchErrors == kFetchErrorsInARow) {
                LogStoppedAnswering(device, read.done);
                return {TLogReadEnd::Failed};
            }
            continue;
        }
        if (!fetched)
            break;
        r.second = second;
        r.workCode = workCode;
        device.AddLog(r.pin + " -> " + std::to_string(r.year) + " - " + std::to_string(r.month) + " - " +
                          std::to_string(r.day),
                      eltNormal);
        if (const char* heldFor = TakeRecord(device, read, r, EmployeeNumberOf(r.pin), second))
            device.AddLog("Error / The record of " + r.pin + " is held: " + heldFor, eltError);
    }
    return FinishRead(device, kZKVer3Wording, read);
}

bool EmptyTerminalLog(TEnrollDevice& device)
{
    if (device.DeviceEmptySetting != kEmptyLogAfterImport)
        return false;
    const char* line = nullptr;
    switch (device.DeviceType) {
    case edtFingerPrint:
        line = "Time attendance has been emptied";
        break;
    case edtFingerPrintColored:
        line = "Time_attendance_has_been_emptied";
        break;
    default: // a ZKVer3 terminal keeps its log
        return false;
    }
    TerminalSdk* sdk = SharedSdk();
    if (sdk == nullptr)
        return false;
    if (!sdk->ClearGLog(device.FFingerPrintDevID)) {
        // The records are saved already; the terminal keeps them too, and says so.
        device.AddLog("Time attendance could not be emptied: the terminal refused or did not answer; it keeps its "
                      "records",
                      eltError);
        return false;
    }
    device.AddLog(line, eltOk);
    return true;
}

} // namespace tarvik
