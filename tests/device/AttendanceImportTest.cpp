// Importing attendance logs from the simulated terminal over loopback.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "DeviceTestSupport.h"
#include "ProgramFolderFixture.h"
#include "core/DayTime.h"
#include "device/AttendanceImport.h"
#include "env/HeldRecords.h"
#include "sys/PathText.h"

namespace tarvik {

// Movements compare by value here; found by argument lookup.
bool operator==(const TEnrollMovement& a, const TEnrollMovement& b)
{
    // Gives gtest's EXPECT_EQ a value comparison for movements, including the vectors of them
    // compared below.
    return a.EmpId == b.EmpId && a.MoveType == b.MoveType && a.MoveDate == b.MoveDate && a.MoveTime == b.MoveTime;
}

std::ostream& operator<<(std::ostream& os, const TEnrollMovement& m)
{
    // Prints a movement as {EmpId,MoveType,MoveDate,MoveTime} so that failed comparisons show
    // readable values.
    return os << "{" << m.EmpId << "," << m.MoveType << "," << m.MoveDate << "," << m.MoveTime << "}";
}

namespace test {
namespace {

using protocol::AttendanceRecord;
using protocol::RecordTime;
using sim::TerminalSim;

// Builds the movement expected from a raw record: the record's in/out mode becomes the move type,
// and the seconds are dropped by encoding the time with 0 seconds.
TEnrollMovement MovementOf(int32_t empId, const AttendanceRecord& r)
{
    const RecordTime t = protocol::DecodeRecordTime(r.time);
    return {empId, r.inOutMode, EncodeDate(t.year, t.month, t.day), EncodeTime(t.hour, t.minute, 0)};
}

// Runs ImportData against a TerminalSim through the shared SDK of SharedSdkTest, with a program
// folder of its own where held records are written.
class AttendanceImport : public SharedSdkTest {
protected:
    void SetUp() override
    {
        SharedSdkTest::SetUp();
        // The program folder must exist before an import can write a held-records file into it.
        std::filesystem::create_directories(programFolder.programFolder());
    }

    // Gathers everything one import produced: its outcome, its log lines for the device, every
    // progress call and, for the default save step, how often it ran and what the terminal held at
    // that moment.
    struct Run {
        TImportDataOutcome outcome;
        bool result = false; // imported
        std::vector<LoggedLine> lines;
        std::vector<std::pair<int32_t, int32_t>> progress;
        int saves = 0;
        std::size_t recordsOnTerminalWhenSaved = 0;
    };

    // Imports with a save step that notes how many records the terminal held at that moment.
    Run Import(TEnrollDevice& device, TerminalSim& sim, TSaveImportedOperation save = {})
    {
        Run run;
        TLogStrings log;
        if (!save) {
            // This default save is used only when the caller passes none, so saves and
            // recordsOnTerminalWhenSaved stay 0 under a caller's own save step.
            save = [&](TEnrollDevice&) {
                ++run.saves;
                run.recordsOnTerminalWhenSaved = sim.RecordCount();
            };
        }
        run.outcome = ImportData(
            device, &log, [&](int32_t total, int32_t done) { run.progress.emplace_back(total, done); },
            [&](TEnrollDevice& sender) { EXPECT_EQ(&sender, &device); }, 42, save);
        run.result = run.outcome.Imported();
        // ImportData detaches the log it was given before it returns.
        EXPECT_EQ(device.LogStrings, nullptr);
        run.lines = LinesOf(log, device.DeviceId);
        return run;
    }

    static std::vector<TEnrollMovement> Movements(const TEnrollDevice& device)
    {
        return device.EnrollOperation.Movements();
    }

    // The held-records file of the device, each line without the moment it was held.
    static std::vector<std::string> HeldLines(int32_t deviceId)
    {
        std::vector<std::string> lines;
        std::ifstream held(HeldRecordsFilePath(deviceId));
        for (std::string line; std::getline(held, line);)
            lines.push_back(line.substr(line.find('\t') + 1));
        return lines;
    }

    static bool Has(const std::vector<LoggedLine>& lines, const LoggedLine& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    ProgramFolderFixture programFolder; // where held records go
};

// The per-record lines that only a ZKVer3 import logs: "PIN -> year - month - day", with no zero
// padding.
std::vector<LoggedLine> RecordLines(const std::vector<AttendanceRecord>& records)
{
    std::vector<LoggedLine> lines;
    for (const auto& r : records) {
        const RecordTime t = protocol::DecodeRecordTime(r.time);
        lines.push_back({r.userId + " -> " + std::to_string(t.year) + " - " + std::to_string(t.month) + " - " +
                             std::to_string(t.day),
                         eltNormal});
    }
    return lines;
}

TEST_F(AttendanceImport, EachKindReadsSavesAndEmptiesWithItsOwnLines)
{
    const LoggedLine disconnect{"Disconnect_from : Gate A", eltNormal};
    const LoggedLine standardConnect{" Connecting device : Gate A By network : 127.0.0.1", eltNormal};
    const LoggedLine standardOk{" Connection successfully with : Gate A", eltOk};
    // All three importable kinds read the same five records; they differ in the wording of their
    // log lines and in whether the terminal is emptied.
    for (auto type : {edtFingerPrint, edtFingerPrintColored, edtZKVer3}) {
        TerminalSim sim(SimWith(5));
        const auto records = sim.Records();
        auto device = NetworkDevice(type, sim.Port());
        device->DeviceEmptySetting = 1;
        device->EnrollOperation.AddMovement(1, 1, 1, 0); // left from an earlier import

        const Run run = Import(*device, sim);
        EXPECT_TRUE(run.result);
        std::vector<LoggedLine> expected;
        switch (type) {
        case edtFingerPrint:
            expected = {standardConnect,
                        standardOk,
                        {"Device Serial_No : TRVKSIM0000001", eltInfo},
                        {"Total records : 5", eltInfo},
                        {"The terminal holds 5 of 100000 records (0%)", eltInfo},
                        {"Lang Start importing process please wait", eltNormal},
                        {"Import_done", eltOk},
                        {"Time attendance has been emptied", eltOk},
                        disconnect};
            break;
        case edtFingerPrintColored:
            expected = {standardConnect,
                        standardOk,
                        {"Device Serial No : TRVKSIM0000001", eltInfo},
                        {"Total records : 5", eltInfo},
                        {"The terminal holds 5 of 100000 records (0%)", eltInfo},
                        {"Start importing process please wait", eltNormal},
                        {"Import done", eltOk},
                        {"Time_attendance_has_been_emptied", eltOk},
                        disconnect};
            break;
        default:
            expected = {{"Connecting_device: Gate A By_network): 127.0.0.1", eltNormal},
                        {"Connection_successfully_with: Gate A", eltOk},
                        {"Device Serial_No : TRVKSIM0000001", eltInfo},
                        {"Total records : 5", eltInfo},
                        {"The terminal holds 5 of 100000 records (0%)", eltInfo},
                        {"Lang Start importing process please wait", eltNormal}};
            // A ZKVer3 import logs one line per record between the start line and Import_done.
            for (const auto& line : RecordLines(records))
                expected.push_back(line);
            expected.push_back({"Import_done", eltOk});
            expected.push_back(disconnect); // a ZKVer3 terminal keeps its log
            break;
        }
        EXPECT_EQ(run.lines, expected) << int(type);
        // The count, the records received with the log's one piece, then each record taken.
        EXPECT_EQ(run.progress, (std::vector<std::pair<int32_t, int32_t>>{
                                    {100, 0}, {5, 0}, {5, 5}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}}));
        EXPECT_EQ(run.saves, 1);
        // The save ran while all five records were still on the terminal, so the terminal is
        // emptied only after the save.
        EXPECT_EQ(run.recordsOnTerminalWhenSaved, 5u); // saved before the terminal was emptied
        EXPECT_EQ(sim.RecordCount(), type == edtZKVer3 ? 5u : 0u);

        std::vector<TEnrollMovement> movements;
        for (const auto& r : records)
            movements.push_back(MovementOf(protocol::EnrollNumberAsInteger(r), r));
        // The movement added earlier is gone: the list holds only this import's five records, in
        // the terminal's order.
        EXPECT_EQ(Movements(*device), movements);
        const TEnrollOperation& op = device->EnrollOperation;
        EXPECT_EQ(op.OperId, 42);
        EXPECT_EQ(op.OperTotalEnrolls, 5);
        EXPECT_EQ(op.OperFirstMoveDate, movements.front().MoveDate);
        EXPECT_EQ(op.OperFirstMoveTime, movements.front().MoveTime);
        EXPECT_EQ(op.OperLastMoveDate, movements.back().MoveDate);
        EXPECT_EQ(op.OperLastMoveTime, movements.back().MoveTime);
        // Date and time are fractions of days, so 1.0 / 24 allows the operation's stamp to be up
        // to one hour from now.
        EXPECT_NEAR(op.OperDate + op.OperTime, Now(), 1.0 / 24);
    }
}

// What ImportData says of each way it ends: the step that failed and why, and whether the
// terminal gave up the records saved.
TEST_F(AttendanceImport, EachWayAnImportEndsHasItsOutcome)
{
    using enum TImportResult;
    using enum TImportFailure;
    // Each twist is a way for the run to go wrong. Only kRefuseClear and kShortCount are faults of
    // the simulator; kSaveFails is a save step that throws, and kNoTerminal points the device at a
    // port where nothing answers.
    enum Twist { kNoTwist, kRefuseClear, kShortCount, kSaveFails, kNoTerminal };
    struct Case {
        const char* what;
        TEnrollDevType type;
        std::size_t records;
        Twist twist;
        int32_t emptySetting;
        TImportDataOutcome expected;
        // Records left on the terminal afterwards: 8 whenever it was not emptied, and 7 or 4 when
        // the simulator starts with fewer.
        std::size_t left; // records on the terminal afterwards
    };
    const std::string noConnection = "No connection with Gate A";
    const std::string noImport =
        "Device Gate A is of type " + std::to_string(edtHandPunch) + ", which cannot be imported";
    const std::string notRead = "The log was not read whole; the terminal keeps its records";
    const std::string notSaved = "The records could not be saved; the terminal keeps them: disk full";
    const Case cases[] = {
        {"imported and emptied", edtFingerPrint, 8, kNoTwist, 1, {Imported, None, "", true}, 0},
        {"imported, kept by its setting", edtFingerPrintColored, 8, kNoTwist, 0, {Imported}, 8},
        {"imported, a ZKVer3 terminal keeps its log", edtZKVer3, 8, kNoTwist, 1, {Imported}, 8},
        {"imported, the terminal refused to empty", edtFingerPrint, 8, kRefuseClear, 1, {Imported}, 8},
        {"fewer records than an import takes", edtFingerPrint, 4, kNoTwist, 1, {NothingToImport}, 4},
        {"no terminal", edtFingerPrint, 8, kNoTerminal, 1, {Failed, NotConnected, noConnection}, 8},
        {"a kind without an import", edtHandPunch, 8, kNoTwist, 1, {Failed, NotImportable, noImport}, 8},
        {"fewer records came than counted", edtFingerPrint, 7, kShortCount, 1, {Failed, NotRead, notRead}, 7},
        {"not saved", edtFingerPrint, 8, kSaveFails, 1, {Failed, NotSaved, notSaved}, 8},
    };
    // The port belongs to a simulator that is destroyed at the end of the block, so connecting to
    // it fails.
    uint16_t closedPort = 0;
    {
        TerminalSim gone(SimWith(0));
        closedPort = gone.Port();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto options = SimWith(c.records);
        options.fault = c.twist == kRefuseClear  ? sim::Fault::kRefuseClear
                        : c.twist == kShortCount ? sim::Fault::kShortCount
                                                 : sim::Fault::kNone;
        TerminalSim sim(options);
        auto device = NetworkDevice(c.type, c.twist == kNoTerminal ? closedPort : sim.Port());
        // Each case's terminal is a device of its own: what a device delivered is kept by its number.
        device->DeviceId = static_cast<int32_t>(&c - cases) + 1;
        device->DeviceEmptySetting = c.emptySetting;
        TSaveImportedOperation save;
        if (c.twist == kSaveFails)
            save = [](TEnrollDevice&) { throw std::runtime_error("disk full"); };
        const Run run = Import(*device, sim, save);
        EXPECT_EQ(run.outcome.result, c.expected.result);
        EXPECT_EQ(run.outcome.failure, c.expected.failure);
        EXPECT_EQ(run.outcome.reason, c.expected.reason);
        EXPECT_EQ(run.outcome.emptied, c.expected.emptied);
        EXPECT_EQ(sim.RecordCount(), c.left);
    }
}

TEST_F(AttendanceImport, FewerThanFiveRecordsAreNeitherReadNorCleared)
{
    struct Case {
        TEnrollDevType type;
        std::size_t records;
        std::string line;
    };
    const Case cases[] = {
        {edtFingerPrint, 0, "There are no records process will be ignored"},
        {edtFingerPrint, 4, "Records counts are less than 5 process will be ignored"},
        {edtFingerPrintColored, 0, "There_are_no_records__process_will_be_ignored"},
        {edtFingerPrintColored, 4, "Records_counts_are_less_than_5__process_will_be_ignored"},
        {edtZKVer3, 0, "here_are_no_records__process_will_be_ignored"},
        {edtZKVer3, 4, "Records_counts_are_less_than_5__process_will_be_ignored"},
    };
    for (const Case& c : cases) {
        TerminalSim sim(SimWith(c.records));
        // The recorded SDK calls are cleared per case so that the check below sees only this
        // import's calls.
        calls_->clear();
        auto device = NetworkDevice(c.type, sim.Port());
        device->DeviceEmptySetting = 1;
        const Run run = Import(*device, sim);
        EXPECT_FALSE(run.result);
        // Only five lines are logged: the serial number line comes before the warning, and no
        // count line or fill line is logged.
        ASSERT_EQ(run.lines.size(), 5u); // connecting, connected, serial, this line, disconnect
        EXPECT_EQ(run.lines[3], (LoggedLine{c.line, eltWarn}));
        EXPECT_EQ(run.lines[4].text, "Disconnect_from : Gate A");
        // Progress stops after the count, because no record is read.
        EXPECT_EQ(run.progress, (std::vector<std::pair<int32_t, int32_t>>{{100, 0}, {int32_t(c.records), 0}}));
        EXPECT_EQ(run.saves, 0);
        EXPECT_EQ(sim.RecordCount(), c.records);
        // Below five records, the import makes no SDK call that reads or clears the log.
        for (const auto& call : *calls_)
            EXPECT_TRUE(call.find("Read") == std::string::npos && call.find("Clear") == std::string::npos) << call;
    }
}

TEST_F(AttendanceImport, EarliestAndLatestMomentsOfRecordsOutOfOrderAndSecondsDropped)
{
    for (auto type : {edtFingerPrint, edtFingerPrintColored, edtZKVer3}) {
        TerminalSim sim(SimWith(0));
        // The punches are not in time order. The earliest is 2024-03-04 09:15, not the 17:30 punch
        // of the same day that comes earlier in the list, and the latest is 2024-03-06 07:00:30.
        const std::vector<AttendanceRecord> punches = {
            Punch("11", {2024, 3, 5, 8, 5, 59}), Punch("12", {2024, 3, 4, 17, 30, 1}),
            Punch("13", {2024, 3, 6, 7, 0, 30}), Punch("14", {2024, 3, 4, 9, 15, 0}),
            Punch("15", {2024, 3, 5, 23, 59, 59})};
        for (const auto& p : punches)
            ASSERT_TRUE(sim.Punch(p));
        auto device = NetworkDevice(type, sim.Port());
        ASSERT_TRUE(Import(*device, sim).result);
        const TEnrollOperation& op = device->EnrollOperation;
        EXPECT_EQ(op.OperFirstMoveDate, EncodeDate(2024, 3, 4));
        EXPECT_EQ(op.OperFirstMoveTime, EncodeTime(9, 15, 0));
        EXPECT_EQ(op.OperLastMoveDate, EncodeDate(2024, 3, 6));
        // 07:00:30 becomes 07:00, because seconds are dropped from the last moment as well.
        EXPECT_EQ(op.OperLastMoveTime, EncodeTime(7, 0, 0));
        EXPECT_EQ(op[0].MoveTime, EncodeTime(8, 5, 0)); // 08:05:59
        EXPECT_EQ(op[4].MoveTime, EncodeTime(23, 59, 0));
        // op[i] follows the terminal's order, not the sorted one: index 2 is the third punch,
        // "13".
        EXPECT_EQ(op[2].EmpId, 13);
    }
}

// Taking the fraction of date plus time again loses the time's last digits for nearly every
// minute of the day (23:59 became 0.999305555553292, which a reader truncating to minutes sees
// as 23:58); the first and last times are the movements' own.
TEST_F(AttendanceImport, FirstAndLastTimesAreExactlyTheMovementsOwn)
{
    // Minutes near both ends of the day and in between, because each of them would go wrong if the
    // time were recovered from a date-plus-time sum.
    const std::vector<std::pair<int, int>> times = {{0, 1}, {0, 9}, {8, 30}, {14, 5}, {17, 43}, {23, 58}, {23, 59}};
    for (auto [hour, minute] : times) {
        TerminalSim sim(SimWith(0));
        for (int day = 1; day <= 5; ++day)
            ASSERT_TRUE(sim.Punch(Punch("7", {2024, 3, day, hour, minute, 0})));
        auto device = NetworkDevice(edtFingerPrint, sim.Port());
        ASSERT_TRUE(Import(*device, sim).result);
        const TEnrollOperation& op = device->EnrollOperation;
        const double time = EncodeTime(hour, minute, 0);
        EXPECT_EQ(op.OperFirstMoveDate, EncodeDate(2024, 3, 1)) << hour << ":" << minute;
        // Exact equality of doubles is intended: the first and last times must be the very values
        // the movements hold.
        EXPECT_EQ(op.OperFirstMoveTime, time) << hour << ":" << minute;
        EXPECT_EQ(op.OperLastMoveDate, EncodeDate(2024, 3, 5)) << hour << ":" << minute;
        EXPECT_EQ(op.OperLastMoveTime, time) << hour << ":" << minute;
        EXPECT_EQ(op[0].MoveTime, time);
    }
}

// Records that cannot become movements among good ones: an employee number with a letter, one
// above 2147483647, a negative one, and a day that no month has. Each kind saves the good ones,
// holds the others with the terminal's fields, and is emptied as it would be without them; the
// next import finds nothing of them and holds nothing more.
TEST_F(AttendanceImport, RecordsThatCannotBeMovementsAreHeldAndTheOthersSaved)
{
    // Each held line is these reason and PIN fields followed by the record's fields. HeldLines has
    // already removed the leading moment.
    const std::string pinHeld = "Reason=the PIN is not an employee number (digits, at most 2147483647)\tPIN=";
    const std::string dayHeld = "Reason=a date or time that does not exist\tPIN=";
    // Colored terminals' held lines give seconds and a WorkCode, while FingerPrint lines give
    // minutes only. "027" is saved as 27, 2147483647 (the largest int32) is saved, and 2147483648
    // is held.
    const struct {
        TEnrollDevType type;
        protocol::RecordLayout layout;
        std::vector<AttendanceRecord> punches;
        std::vector<int32_t> saved; // employee numbers of the movements
        std::vector<std::string> held;
        std::size_t left; // on the terminal after the import
    } cases[] = {
        {edtFingerPrintColored,
         protocol::RecordLayout::k40,
         {Punch("21", {2024, 3, 5, 8, 0, 7}), Punch("A22", {2024, 3, 5, 8, 1, 0}),
          Punch("2147483648", {2024, 3, 5, 8, 2, 0}), Punch("2147483647", {2024, 3, 5, 8, 3, 0}),
          Punch("-5", {2024, 3, 5, 8, 4, 0}), Punch("26", {2024, 2, 30, 8, 5, 0}), Punch("027", {2024, 3, 5, 8, 6, 0})},
         {21, 2147483647, 27},
         {pinHeld + "A22\tTime=2024-03-05 08:01:00\tStatus=1\tVerify=1\tWorkCode=0",
          pinHeld + "2147483648\tTime=2024-03-05 08:02:00\tStatus=1\tVerify=1\tWorkCode=0",
          pinHeld + "-5\tTime=2024-03-05 08:04:00\tStatus=1\tVerify=1\tWorkCode=0",
          dayHeld + "26\tTime=2024-02-30 08:05:00\tStatus=1\tVerify=1\tWorkCode=0"},
         0},
        {edtFingerPrint,
         protocol::RecordLayout::k40,
         {Punch("21", {2024, 3, 5, 8, 0, 7}), Punch("A22", {2024, 3, 5, 8, 1, 0}),
          Punch("2147483648", {2024, 3, 5, 8, 2, 0}), Punch("-5", {2024, 3, 5, 8, 4, 0}),
          Punch("26", {2024, 2, 30, 8, 5, 0}), Punch("27", {2024, 3, 5, 8, 6, 0})},
         {21, 27},
         {pinHeld + "A22\tTime=2024-03-05 08:01\tStatus=1\tVerify=1",
          pinHeld + "2147483648\tTime=2024-03-05 08:02\tStatus=1\tVerify=1",
          pinHeld + "-5\tTime=2024-03-05 08:04\tStatus=1\tVerify=1",
          dayHeld + "26\tTime=2024-02-30 08:05\tStatus=1\tVerify=1"},
         0},
        // Numbers only in this layout: one of them above what an operation holds.
        {edtFingerPrint,
         protocol::RecordLayout::k16,
         {Punch("21", {2024, 3, 5, 8, 0, 0}), Punch("4000000000", {2024, 3, 5, 8, 1, 0}),
          Punch("23", {2024, 3, 5, 8, 2, 0}), Punch("24", {2024, 3, 5, 8, 3, 0}), Punch("25", {2024, 3, 5, 8, 4, 0})},
         {21, 23, 24, 25},
         {pinHeld + "4000000000\tTime=2024-03-05 08:01\tStatus=1\tVerify=1"},
         0},
        // A ZKVer3 terminal keeps its log whatever it holds.
        {edtZKVer3,
         protocol::RecordLayout::k40,
         {Punch("21", {2024, 3, 5, 8, 0, 0}), Punch("A22", {2024, 3, 5, 8, 1, 0}), Punch("23", {2024, 3, 5, 8, 2, 0}),
          Punch("24", {2024, 2, 31, 8, 3, 0}), Punch("25", {2024, 3, 5, 8, 4, 0})},
         {21, 23, 25},
         {pinHeld + "A22\tTime=2024-03-05 08:01:00\tStatus=1\tVerify=1\tWorkCode=0",
          dayHeld + "24\tTime=2024-02-31 08:03:00\tStatus=1\tVerify=1\tWorkCode=0"},
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + sim::RecordLayoutName(c.layout));
        // Device 7's held file is removed so that each case counts only its own held lines.
        std::filesystem::remove_all(HeldRecordsFilePath(7));
        TerminalSim sim(SimWith(0, c.layout));
        for (const auto& p : c.punches)
            ASSERT_TRUE(sim.Punch(p));
        auto device = NetworkDevice(c.type, sim.Port());
        device->DeviceEmptySetting = 1;
        const Run run = Import(*device, sim);
        ASSERT_TRUE(run.result);
        EXPECT_EQ(run.saves, 1);
        // The save ran with every punch, held ones included, still on the terminal.
        EXPECT_EQ(run.recordsOnTerminalWhenSaved, c.punches.size());
        EXPECT_EQ(run.outcome.held, static_cast<int32_t>(c.held.size()));
        std::vector<int32_t> saved;
        for (const auto& m : Movements(*device))
            saved.push_back(m.EmpId);
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(HeldLines(7), c.held);
        EXPECT_TRUE(Has(run.lines, {"Records that cannot be imported: " + std::to_string(c.held.size()) +
                                        ", held in " + sys::Utf8(HeldRecordsFilePath(7)),
                                    eltError}));
        EXPECT_EQ(sim.RecordCount(), c.left);
        // A colored or FingerPrint terminal is emptied even though some records were held rather
        // than saved, because the held file keeps them.
        EXPECT_EQ(run.outcome.emptied, c.left == 0);
        // Progress ends at the full record count, held records included.
        EXPECT_EQ(run.progress.back(), (std::pair<int32_t, int32_t>(int32_t(c.punches.size()), int32_t(c.punches.size()))));
        // The earliest and latest moments are the movements' own.
        EXPECT_EQ(device->EnrollOperation.OperFirstMoveDate, EncodeDate(2024, 3, 5));
        EXPECT_EQ(device->EnrollOperation.OperFirstMoveTime, EncodeTime(8, 0, 0));
        // The ZKVer3 case logs an error line for each held record, and its terminal keeps its log,
        // so a second import would read the same records again; the rest is skipped.
        if (c.type == edtZKVer3) {
            EXPECT_TRUE(Has(run.lines, {"Error / The record of A22 is held: the PIN is not an employee number "
                                        "(digits, at most 2147483647)",
                                        eltError}));
            continue;
        }

        // What comes next is imported whole; nothing more is held.
        for (int minute = 0; minute < 5; ++minute)
            ASSERT_TRUE(sim.Punch(Punch("3" + std::to_string(minute), {2024, 3, 6, 9, minute, 0})));
        const Run next = Import(*device, sim);
        ASSERT_TRUE(next.result);
        EXPECT_EQ(next.outcome.held, 0);
        EXPECT_EQ(Movements(*device).size(), 5u);
        // The held file did not grow, because the second import held nothing.
        EXPECT_EQ(HeldLines(7).size(), c.held.size());
        EXPECT_EQ(sim.RecordCount(), 0u);
        for (const auto& line : next.lines)
            EXPECT_NE(line.type, eltError) << line.text;
    }
}

// The held-records file cannot be written: nothing is saved and the terminal keeps every record.
TEST_F(AttendanceImport, RecordsThatCannotBeHeldStayOnTheTerminal)
{
    TerminalSim sim(SimWith(0));
    for (int minute = 0; minute < 5; ++minute)
        ASSERT_TRUE(sim.Punch(Punch(minute == 2 ? "X" : "1", {2024, 3, 5, 8, minute, 0})));
    // A plain file named Held stands where the held-records folder would be made, so holding the
    // record fails.
    std::ofstream(programFolder.programFolder() / "Held") << "a file where the folder should be";
    auto device = NetworkDevice(edtFingerPrintColored, sim.Port());
    device->DeviceEmptySetting = 1;
    TLogStrings log;
    int saves = 0;
    // ImportData throws, and the save step is never reached.
    EXPECT_ANY_THROW(ImportData(*device, &log, {}, {}, 1, [&](TEnrollDevice&) { ++saves; }));
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(sim.RecordCount(), 5u);
    // The disconnect is still logged last, even though the import ended by throwing.
    EXPECT_EQ(log.Last().Text, "Disconnect_from : Gate A");
}

TEST_F(AttendanceImport, RecordsFewerThanTheTerminalCountedAreNeitherSavedNorEmptied)
{
    for (auto type : {edtFingerPrint, edtFingerPrintColored, edtZKVer3}) {
        auto options = SimWith(7);
        options.fault = sim::Fault::kShortCount;
        TerminalSim sim(options);
        auto device = NetworkDevice(type, sim.Port());
        device->DeviceEmptySetting = 1;
        const Run run = Import(*device, sim);
        EXPECT_FALSE(run.result) << type;
        EXPECT_EQ(run.saves, 0) << type;
        EXPECT_EQ(sim.RecordCount(), 7u);
        ASSERT_GE(run.lines.size(), 2u);
        // With kShortCount, the terminal counts 8 while sending 7. The count mismatch is the last
        // line before the disconnect.
        EXPECT_EQ(run.lines[run.lines.size() - 2],
                  (LoggedLine{"Records read: 7 of 8; the terminal keeps its records", eltError}))
            << type;
        EXPECT_EQ(run.lines.back().text, "Disconnect_from : Gate A");
        // The import leaves the terminal enabled again, even after failing.
        EXPECT_FALSE(sim.Disabled());
    }
}

TEST_F(AttendanceImport, EveryRecordLayoutIsReadWhateverTheTerminalCounts)
{
    // The terminal counts its records, none (some firmware), or one more than it sends.
    const std::pair<sim::Fault, const char*> counts[] = {
        {sim::Fault::kNone, "exact"}, {sim::Fault::kZeroCount, "zero"}, {sim::Fault::kShortCount, "one short"}};
    // 40 records of 49 bytes make 1960 bytes, which is also 49 records of 40 bytes, so the log's
    // length alone does not give away its layout.
    constexpr std::size_t kRecords = 40; // 49-byte records that are also 40-byte ones in number
    for (protocol::RecordLayout layout : protocol::kRecordLayouts) {
        for (const auto& [fault, count] : counts) {
            SCOPED_TRACE(std::string(sim::RecordLayoutName(layout)) + " bytes, count " + count);
            auto options = SimWith(kRecords, layout);
            options.fault = fault;
            TerminalSim sim(options);
            std::vector<TEnrollMovement> expected;
            for (const auto& r : sim.Records())
                expected.push_back(MovementOf(std::stoi(r.userId), r));
            auto device = NetworkDevice(edtFingerPrintColored, sim.Port());
            device->DeviceEmptySetting = 1;

            const Run run = Import(*device, sim);
            // One short: the terminal counts 41 and sends 40, so nothing is saved and the terminal
            // keeps its log.
            if (fault == sim::Fault::kShortCount) {
                EXPECT_FALSE(run.result);
                EXPECT_EQ(run.saves, 0);
                EXPECT_EQ(sim.RecordCount(), kRecords) << "the terminal keeps its log";
                EXPECT_NE(std::find(run.lines.begin(), run.lines.end(),
                                    LoggedLine{"Records read: 40 of 41; the terminal keeps its records", eltError}),
                          run.lines.end());
            } else {
                EXPECT_TRUE(run.result);
                EXPECT_EQ(Movements(*device), expected);
                // Even when the terminal counts 0, the logged total is 40, so a zero count does
                // not end the import as "no records".
                EXPECT_EQ(run.lines[3], (LoggedLine{"Total records : 40", eltInfo}));
                EXPECT_EQ(run.recordsOnTerminalWhenSaved, kRecords);
                EXPECT_EQ(sim.RecordCount(), 0u) << "emptied once saved";
            }
            EXPECT_FALSE(sim.Disabled());
        }
    }
}

TEST_F(AttendanceImport, ALogInNoKnownLayoutFailsAndTheTerminalKeepsIt)
{
    // Every record dated 30 February: no layout reads the log plausibly.
    for (sim::Fault fault : {sim::Fault::kNone, sim::Fault::kZeroCount}) {
        auto options = SimWith(0);
        options.fault = fault;
        TerminalSim sim(options);
        // 320 bytes is 8 records of 40 bytes, and the 8- and 16-byte layouts also divide it
        // evenly. The dates are what rule every layout out.
        for (int i = 0; i < 8; ++i)
            sim.Punch(Punch(std::to_string(100 + i), {2024, 2, 30, 8, i, 0}));
        // The same simulator serves all three kinds. It keeps its records each time, so every kind
        // sees all 8.
        for (auto type : {edtFingerPrint, edtFingerPrintColored, edtZKVer3}) {
            SCOPED_TRACE(std::to_string(type) + (fault == sim::Fault::kZeroCount ? ", counted 0" : ", counted"));
            auto device = NetworkDevice(type, sim.Port());
            device->DeviceEmptySetting = 1;
            const Run run = Import(*device, sim);
            EXPECT_FALSE(run.result);
            EXPECT_EQ(run.outcome.failure, TImportFailure::NotRead);
            EXPECT_EQ(run.saves, 0);
            const std::string counted = fault == sim::Fault::kZeroCount ? "0" : "8";
            EXPECT_NE(std::find(run.lines.begin(), run.lines.end(),
                                LoggedLine{"The terminal's attendance log of 320 bytes (" + counted +
                                               " records counted) is in no record layout this program knows (8, 16, "
                                               "40 or 49 bytes a record); the terminal keeps its records",
                                           eltError}),
                      run.lines.end());
            EXPECT_EQ(run.lines.back().text, "Disconnect_from : Gate A");
            EXPECT_EQ(sim.RecordCount(), 8u);
            EXPECT_FALSE(sim.Disabled());
        }
    }
}

// A terminal lost in the middle of sending its log says so, and keeps its records.
TEST_F(AttendanceImport, TransferCutInTheMiddleIsAFailureThatSaysSo)
{
    // The cut comes in the piece of the log that holds its middle: the records of the whole pieces
    // before it arrived (a piece is 65,472 bytes, a record 40).
    const struct {
        uint32_t records;
        const char* line;
    } cases[] = {
        {3000, "The terminal stopped answering after 0 of 3000 records; it keeps its records"},
        {10000, "The terminal stopped answering after 4910 of 10000 records; it keeps its records"},
    };
    for (const auto& c : cases) {
        for (auto type : {edtFingerPrint, edtFingerPrintColored, edtZKVer3}) {
            SCOPED_TRACE(std::to_string(c.records) + " records, type " + std::to_string(type));
            auto options = SimWith(c.records);
            options.fault = sim::Fault::kCloseMidTransfer;
            TerminalSim sim(options);
            auto device = NetworkDevice(type, sim.Port());
            device->DeviceEmptySetting = 1;
            const Run run = Import(*device, sim);
            EXPECT_FALSE(run.result);
            EXPECT_EQ(run.outcome.failure, TImportFailure::NotRead);
            EXPECT_EQ(run.saves, 0);
            ASSERT_GE(run.lines.size(), 2u);
            EXPECT_EQ(run.lines[run.lines.size() - 2], (LoggedLine{c.line, eltError}));
            EXPECT_EQ(run.lines.back().text, "Disconnect_from : Gate A");
            EXPECT_EQ(sim.RecordCount(), c.records);
        }
    }
}

// A terminal that does not empty its log when asked: an error line instead of the emptied line.
TEST_F(AttendanceImport, ClearThatTheTerminalRefusesIsAnErrorLine)
{
    // ZKVer3 is left out because it never asks the terminal to empty its log.
    for (auto type : {edtFingerPrint, edtFingerPrintColored}) {
        SCOPED_TRACE(type);
        auto options = SimWith(8);
        options.fault = sim::Fault::kRefuseClear;
        TerminalSim sim(options);
        auto device = NetworkDevice(type, sim.Port());
        // Each kind gets its own device number, as in the outcome test.
        device->DeviceId = type + 1; // a device of its own for each terminal
        device->DeviceEmptySetting = 1;
        const Run run = Import(*device, sim);
        EXPECT_TRUE(run.result); // the records are saved
        EXPECT_EQ(run.saves, 1);
        EXPECT_FALSE(run.outcome.emptied);
        ASSERT_GE(run.lines.size(), 2u);
        EXPECT_EQ(run.lines[run.lines.size() - 2],
                  (LoggedLine{"Time attendance could not be emptied: the terminal refused or did not answer; it keeps "
                              "its records",
                              eltError}));
        for (const auto& line : run.lines)
            EXPECT_EQ(line.text.find("has_been_emptied"), std::string::npos) << line.text;
        // When the terminal refuses to clear, the import still counts as imported, but the
        // outcome's emptied flag is false.
        EXPECT_FALSE(Has(run.lines, {"Time attendance has been emptied", eltOk}));
        EXPECT_EQ(sim.RecordCount(), 8u);
    }
}

// How full the terminal is, after its count: a warning from 80% of its capacity, an error from 95%.
TEST_F(AttendanceImport, FillLevelOfTheTerminalIsLoggedAndWarnsAsItFills)
{
    const struct {
        std::size_t records;
        uint32_t capacity;
        LoggedLine line;
    } cases[] = {
        {79, 100, {"The terminal holds 79 of 100 records (79%)", eltInfo}},
        {7999, 10000, {"The terminal holds 7999 of 10000 records (79%)", eltInfo}},
        {80, 100, {"The terminal holds 80 of 100 records (80%); it is filling up", eltWarn}},
        {94, 100, {"The terminal holds 94 of 100 records (94%); it is filling up", eltWarn}},
        {95, 100, {"The terminal holds 95 of 100 records (95%); it is nearly full and soon takes no more punches", eltError}},
        {100, 100, {"The terminal holds 100 of 100 records (100%); it is nearly full and soon takes no more punches", eltError}},
    };
    for (const auto& c : cases) {
        auto options = SimWith(c.records);
        options.capacity = c.capacity;
        TerminalSim sim(options);
        auto device = NetworkDevice(edtFingerPrintColored, sim.Port());
        const Run run = Import(*device, sim);
        EXPECT_TRUE(run.result);
        ASSERT_GE(run.lines.size(), 5u);
        EXPECT_EQ(run.lines[3].text, "Total records : " + std::to_string(c.records));
        // The fill level line directly follows the "Total records" line.
        EXPECT_EQ(run.lines[4], c.line);
    }
}

TEST_F(AttendanceImport, FailingSaveLeavesTheRecordsOnTheTerminal)
{
    TerminalSim sim(SimWith(8));
    auto device = NetworkDevice(edtFingerPrint, sim.Port());
    device->DeviceEmptySetting = 1;
    // The save step's exception message is appended to the saved-nothing error line.
    const Run run =
        Import(*device, sim, [](TEnrollDevice&) { throw std::runtime_error("No space left on device: /data/1.edf"); });
    EXPECT_FALSE(run.result);
    ASSERT_GE(run.lines.size(), 3u);
    // Reading finished ("Import_done" is logged) before the save failed, so the failure is logged
    // after it.
    EXPECT_EQ(run.lines[run.lines.size() - 3], (LoggedLine{"Import_done", eltOk}));
    EXPECT_EQ(
        run.lines[run.lines.size() - 2],
        (LoggedLine{"The records could not be saved; the terminal keeps them: No space left on device: /data/1.edf",
                    eltError}));
    EXPECT_EQ(run.lines.back().text, "Disconnect_from : Gate A");
    EXPECT_EQ(sim.RecordCount(), 8u);
    EXPECT_FALSE(sim.Disabled()); // back to work after the disconnect
}

TEST_F(AttendanceImport, EachImportStartsFromAnEmptyMovementList)
{
    TerminalSim sim(SimWith(6));
    auto device = NetworkDevice(edtFingerPrintColored, sim.Port());
    ASSERT_TRUE(Import(*device, sim).result);
    // DeviceEmptySetting is left unset here and the terminal is not emptied, so the second import
    // reads the same six records. The movement list is replaced rather than appended to.
    ASSERT_TRUE(Import(*device, sim).result); // not emptied: the same six again
    EXPECT_EQ(Movements(*device).size(), 6u);
}

TEST_F(AttendanceImport, DevicesThatCannotConnect)
{
    SetSharedSdkFactory({});
    // Short timeouts keep the attempt on the closed port brief.
    UseTimeouts(ShortTimeouts());
    auto handPunch = NetworkDevice(edtHandPunch, 4370);
    TerminalSim sim(SimWith(5));
    handPunch->EnrollOperation.OperId = 3;
    int finished = 0;
    // The finish callback is called exactly once, with success false, for a kind that cannot be
    // imported.
    handPunch->SetOnImportFinish([&](TEnrollDevice&, bool success) {
        EXPECT_FALSE(success);
        ++finished;
    });
    const Run run = Import(*handPunch, sim);
    EXPECT_FALSE(run.result);
    // A hand punch device logs nothing and makes no SDK call. Its operation keeps number 3 rather
    // than taking 42.
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(handPunch->EnrollOperation.OperId, 3);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(calls_->empty());

    uint16_t closedPort = 0;
    {
        TerminalSim gone(SimWith(0));
        closedPort = gone.Port();
    }
    auto unreachable = NetworkDevice(edtZKVer3, closedPort);
    const Run failed = Import(*unreachable, sim);
    EXPECT_FALSE(failed.result);
    EXPECT_EQ(failed.lines, (std::vector<LoggedLine>{{"Connecting_device: Gate A By_network): 127.0.0.1", eltNormal},
                                                     {"Error_connection_with_device: Gate A", eltError}}));
    // The unreachable ZKVer3 device did take operation number 42, so the number is set before the
    // connection is tried.
    EXPECT_EQ(unreachable->EnrollOperation.OperId, 42);
    // Only the first progress call was made, because no count ever came.
    EXPECT_EQ(failed.progress, (std::vector<std::pair<int32_t, int32_t>>{{100, 0}}));
}

TEST_F(AttendanceImport, SdkObjectThatCannotBeMadeEndsTheImportWithAnError)
{
    // A factory that returns a null SDK makes ImportData throw std::runtime_error before anything
    // is logged.
    SetSharedSdkFactory([] { return std::unique_ptr<TerminalSdk>(); });
    auto device = NetworkDevice(edtFingerPrint, 4370);
    TLogStrings log;
    EXPECT_THROW(ImportData(*device, &log, {}, {}, 5, {}), std::runtime_error);
    EXPECT_EQ(device->LogStrings, nullptr);
    EXPECT_EQ(log.Count(), 0u);
    // The operation still carries the number passed in, 5, and the log stays detached from the
    // device.
    EXPECT_EQ(device->EnrollOperation.OperId, 5);
}

// An SDK whose ZKVer3 fetch fails with an error every time.
class FailingFetchSdk final : public RecordingSdk {
public:
    using RecordingSdk::RecordingSdk;
    // This override is the ZKVer3 record fetch, and it throws on every call.
    bool SSR_GetGeneralLogDataWithMask(int32_t, std::string&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&,
                                       int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, std::string&) override
    {
        throw std::runtime_error("lost");
    }
};

TEST_F(AttendanceImport, ZKVer3FetchThatAlwaysFailsEndsAfterABound)
{
    // The failing SDK wraps a real network SDK with generous timeouts, so connecting and counting
    // succeed and only the fetch fails. Its calls are recorded in calls_.
    SetSharedSdkFactory(
        [calls = calls_] { return std::make_unique<FailingFetchSdk>(CreateNetworkSdk(GenerousTimeouts()), calls); });
    TerminalSim sim(SimWith(5));
    auto device = NetworkDevice(edtZKVer3, sim.Port());
    const Run run = Import(*device, sim);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.saves, 0);
    const auto errors = std::count(run.lines.begin(), run.lines.end(), LoggedLine{"Error / lost", eltError});
    // The import gives up after ten failed fetches, each one logged as an error line.
    EXPECT_EQ(errors, 10);
    EXPECT_EQ(run.lines[run.lines.size() - 2],
              (LoggedLine{"The terminal stopped answering after 0 of 5 records; it keeps its records", eltError}));
    EXPECT_EQ(run.lines.back().text, "Disconnect_from : Gate A");
}

TEST_F(AttendanceImport, CallbacksThatAreNotGivenKeepTheStoredOnes)
{
    TerminalSim sim(SimWith(5));
    auto device = NetworkDevice(edtFingerPrint, sim.Port());
    int progress = 0, refreshed = 0;
    // ImportData receives empty callbacks below, so these callbacks stored on the device are the
    // ones that run.
    device->FOnImportProgress = [&](int32_t, int32_t) { ++progress; };
    device->FOnRefreshLog = [&](TEnrollDevice&) { ++refreshed; };
    TLogStrings log;
    EXPECT_TRUE(ImportData(*device, &log, {}, {}, 1, [](TEnrollDevice&) {}).Imported());
    // (5, 0), the transfer's one piece and one per record; no (100, 0) without a new callback.
    EXPECT_EQ(progress, 7);
    // The stored refresh callback runs once for each line logged.
    EXPECT_EQ(refreshed, static_cast<int>(log.Count()));
}

TEST_F(AttendanceImport, WithoutASaveStepTheTerminalKeepsItsLog)
{
    TerminalSim sim(SimWith(5));
    auto device = NetworkDevice(edtFingerPrint, sim.Port());
    device->DeviceEmptySetting = 1;
    TLogStrings log;
    // With no save step the import still succeeds and fills the movement list, but the terminal is
    // not emptied, even though DeviceEmptySetting is 1.
    EXPECT_TRUE(ImportData(*device, &log, {}, {}, 1, {}).Imported());
    EXPECT_EQ(Movements(*device).size(), 5u);
    EXPECT_EQ(sim.RecordCount(), 5u);
    EXPECT_EQ(log.Last().Text, "Disconnect_from : Gate A");
    // Import_done is followed directly by the disconnect, with no emptied line between them.
    EXPECT_EQ(log[log.Count() - 2].Text, "Import_done");
}

} // namespace
} // namespace test
} // namespace tarvik
