#include "device/LogReaders.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/DayTime.h"
#include "device/DecimalText.h"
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

constexpr int32_t kStatusAttendanceRecords = 6;
// Movements reserved ahead at most, whatever count a terminal announces.
constexpr std::size_t kMostReserved = std::size_t{1} << 20;
// Fetch errors in a row after which the ZKVer3 reader gives up instead of asking for ever.
constexpr int kFetchErrorsInARow = 10;

// What all records of one read share: the earliest and latest moments, the count so far, and
// how many employee numbers an operation cannot hold. The moments are compared as date plus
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
    int32_t inexactEmpIds = 0;
    // What earlier operations delivered, for a device that writes each record once.
    std::optional<TDeliveredRecords> delivered;

    explicit ReadProgress(const TEnrollDevice& device)
    {
        if (WritesEachRecordOnce(device))
            delivered.emplace(device.DeviceId);
    }

    // Counts a record read; whether it is to become a movement.
    template <typename KeyOf> bool Count(const KeyOf& key)
    {
        ++done;
        return !delivered || delivered->TakeNew(key());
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

// A record's date from its year, month and day (each its low 16 bits); an error names it.
double RecordDate(int32_t year, int32_t month, int32_t day)
{
    double date = 0;
    if (!TryEncodeDate(LowWord(year), LowWord(month), LowWord(day), date)) {
        throw std::invalid_argument(
            "The terminal delivered a record with a date that does not exist: " + std::to_string(LowWord(year)) + "-" +
            std::to_string(LowWord(month)) + "-" + std::to_string(LowWord(day)));
    }
    return date;
}

// A record's time of day from its hour and minute; the seconds are not kept.
double RecordTime(int32_t hour, int32_t minute)
{
    double time = 0;
    if (!TryEncodeTime(hour, minute, 0, 0, time)) {
        throw std::invalid_argument("The terminal delivered a record with a time that does not exist: " +
                                    std::to_string(hour) + ":" + std::to_string(minute));
    }
    return time;
}

// Steps shared by the readers up to the start of fetching. The SDK object to fetch from, or
// none when the read ends here as `ended` says.
TerminalSdk* StartRead(TEnrollDevice& device, const ReaderWording& wording, bool (TerminalSdk::*readAll)(int32_t),
                       TLogRead& ended)
{
    ended = TLogRead::Failed;
    TerminalSdk* sdk = SharedSdk();
    if (sdk == nullptr)
        return nullptr;
    TEnrollOperation& op = device.EnrollOperation;
    int32_t count = 0;
    if (!sdk->GetDeviceStatus(device.FFingerPrintDevID, kStatusAttendanceRecords, count))
        count = 0;
    if (!device.DeviceSerial.empty())
        device.AddLog(wording.serial + device.DeviceSerial, eltInfo);
    op.OperTotalEnrolls = count;
    ReportProgress(device, count, 0);
    if (count < kFewestRecordsToImport) {
        device.AddLog(count == 0 ? wording.noRecords : wording.fewerThan5, eltWarn);
        ended = TLogRead::TooFew;
        return nullptr;
    }
    device.AddLog("Total records : " + std::to_string(count), eltInfo);
    if (!(sdk->*readAll)(device.FFingerPrintDevID))
        return nullptr;
    device.AddLog(wording.start, eltNormal);
    op.ReserveMovements(std::min(static_cast<std::size_t>(count), kMostReserved));
    return sdk;
}

// Ends a read whose fetching is over: a read that missed records ends here (the next import reads
// them all again); a whole one writes its summary.
TLogRead FinishRead(TEnrollDevice& device, const ReaderWording& wording, const ReadProgress& read)
{
    if (read.done != device.EnrollOperation.OperTotalEnrolls) {
        device.AddLog("Records read: " + std::to_string(read.done) + " of " +
                          std::to_string(device.EnrollOperation.OperTotalEnrolls) + "; the terminal keeps its records",
                      eltError);
        return TLogRead::Failed;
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
            return TLogRead::NothingNew;
        }
        op.OperTotalEnrolls = static_cast<int32_t>(fresh);
    } else {
        device.AddLog(onTerminal + "all written again: the terminal keeps its log", eltWarn);
    }
    device.AddLog(wording.done, eltOk);
    op.OperFirstMoveDate = read.earliest.date;
    op.OperFirstMoveTime = read.earliest.time;
    op.OperLastMoveDate = read.latest.date;
    op.OperLastMoveTime = read.latest.time;
    if (read.inexactEmpIds != 0) {
        device.AddLog("Records with an employee number that cannot be saved as it is (not a number, or above "
                      "2147483647): " +
                          std::to_string(read.inexactEmpIds) + "; the terminal keeps its records",
                      eltWarn);
    }
    // Noted before the operation is saved: a crash after the save finds the note and the file.
    if (read.delivered)
        read.delivered->Note();
    return read.inexactEmpIds == 0 ? TLogRead::Whole : TLogRead::WholeKeepLog;
}

// Steps 3 to 6 of a record: count it, and unless it was delivered before, place it in time and
// add its movement; report progress.
template <typename KeyOf, typename EmpIdOf>
void TakeRecord(TEnrollDevice& device, ReadProgress& read, const KeyOf& key, EmpIdOf empId, int32_t inOutMode,
                int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute)
{
    TEnrollOperation& op = device.EnrollOperation;
    if (read.Count(key)) {
        const double date = RecordDate(year, month, day);
        const double time = RecordTime(hour, minute);
        read.Note(date, time);
        op.AddMovement(empId(), inOutMode, date, time);
    }
    ReportProgress(device, op.OperTotalEnrolls, read.done);
}

int32_t EnrollNumberOf(const std::string& text)
{
    int32_t number = 0;
    if (!TryDecimal(text, number))
        throw std::invalid_argument("The enrolment number \"" + text + "\" is not a number");
    return number;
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
    int32_t tMachine = 0, enroll = 0, eMachine = 0, verify = 0, inOut = 0;
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
    while (sdk->GetGeneralLogData(device.FFingerPrintDevID, tMachine, enroll, eMachine, verify, inOut, year, month, day,
                                  hour, minute)) {
        if (!sdk->LastEnrollNumberExact())
            ++read.inexactEmpIds;
        const auto key = [&] {
            return DeliveredRecordKey(std::to_string(enroll), year, month, day, hour, minute, sdk->LastRecordSecond(),
                                      inOut, verify);
        };
        TakeRecord(
            device, read, key, [&] { return enroll; }, inOut, year, month, day, hour, minute);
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
    std::string enroll;
    int32_t verify = 0, inOut = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, workCode = 0;
    while (sdk->SSR_GetGeneralLogData(device.FFingerPrintDevID, enroll, verify, inOut, year, month, day, hour, minute,
                                      second, workCode)) {
        int32_t empId = 0;
        if (!TryDecimal(enroll, empId))
            ++read.inexactEmpIds;
        TakeRecord(
            device, read,
            [&] { return DeliveredRecordKey(enroll, year, month, day, hour, minute, second, inOut, verify); },
            [&] { return empId; }, inOut, year, month, day, hour, minute);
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
    std::string enroll, temperature;
    int32_t verify = 0, inOut = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, workCode = 0,
            mask = 0;
    int fetchErrors = 0;
    for (;;) {
        // Each pass runs under a guard: an error is logged, and the next record is fetched.
        bool fetched = false;
        try {
            fetched = sdk->SSR_GetGeneralLogDataWithMask(device.FFingerPrintDevID, enroll, verify, inOut, year, month,
                                                         day, hour, minute, second, workCode, mask, temperature);
            fetchErrors = 0;
        } catch (const std::exception& e) {
            device.AddLog(std::string("Error / ") + e.what(), eltError);
            if (++fetchErrors == kFetchErrorsInARow) {
                device.AddLog("Error / The terminal failed " + std::to_string(kFetchErrorsInARow) +
                                  " times in a row to deliver a record; the log was not read to the end",
                              eltError);
                return TLogRead::Failed;
            }
            continue;
        }
        if (!fetched)
            break;
        try {
            device.AddLog(enroll + " -> " + std::to_string(year) + " - " + std::to_string(month) + " - " +
                              std::to_string(day),
                          eltNormal);
            TakeRecord(
                device, read,
                [&] { return DeliveredRecordKey(enroll, year, month, day, hour, minute, second, inOut, verify); },
                [&] { return EnrollNumberOf(enroll); }, inOut, year, month, day, hour, minute);
        } catch (const std::exception& e) {
            device.AddLog(std::string("Error / ") + e.what(), eltError);
        }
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
    // The line does not wait for the answer: the records are saved already, and a terminal that
    // keeps them loses nothing.
    const bool emptied = sdk->ClearGLog(device.FFingerPrintDevID);
    device.AddLog(line, eltOk);
    return emptied;
}

} // namespace tarvik
