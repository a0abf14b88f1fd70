/*
 * Tests of the service program's import-now command, driven against simulated terminals through
 * the ServiceProgramTest fixture. Most tests add terminals with AddTerminal, then write the device
 * list and settings before Run or Start, since the program reads them at start. They then check
 * the operation files written per device number, what each simulated terminal still holds, the
 * requests its Watch recorded, the output and error text, and the run history. Expected and
 * Movements reduce terminal records and saved movements to the same pairs of employee number and
 * minute, so the two compare directly.
 */
#include <algorithm>
#include <csignal>
#include <set>
#include <sstream>

#include "ServiceTestSupport.h"
#include "SimTestSupport.h"
#include "core/DayTime.h"
#include "env/ProgramLocks.h"
#include "env/RunHistory.h"
#include "sdk/RecordTime.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The employee numbers and moments of a terminal's records, as the operation file keeps them.
std::vector<std::pair<int32_t, std::string>> Expected(const std::vector<protocol::AttendanceRecord>& records)
{
    // Each record's packed time is decoded and printed down to the minute, seconds dropped. A
    // punch at 08:00:45 becomes "… 08:00" and matches its movement; std::stoi turns a userId such
    // as "0042" into 42, the form EmpId holds.
    std::vector<std::pair<int32_t, std::string>> expected;
    for (const auto& r : records) {
        const auto t = protocol::DecodeRecordTime(r.time);
        char moment[32];
        std::snprintf(moment, sizeof moment, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
        expected.emplace_back(std::stoi(r.userId), moment);
    }
    return expected;
}

// Rebuilds the same pairs from a saved operation, in file order; comparing with Expected's vector
// is order-sensitive, so movements must keep the terminal's record order.
std::vector<std::pair<int32_t, std::string>> Movements(const TEnrollOperation& operation)
{
    std::vector<std::pair<int32_t, std::string>> movements;
    for (const TEnrollMovement& m : operation.Movements()) {
        // The date and time strings are joined and decoded as one, giving the same parts that
        // Expected prints.
        const DateTimeParts p = DecodeDateTime(m.MoveDate + m.MoveTime);
        char moment[32];
        std::snprintf(moment, sizeof moment, "%04d-%02d-%02d %02d:%02d", p.year, p.month, p.day, p.hour, p.minute);
        movements.emplace_back(m.EmpId, moment);
    }
    return movements;
}

TEST_F(ServiceProgramTest, ImportNowSavesEachAnsweringTerminalAndEmptiesItOnlyAfterItsFileExists)
{
    // Gate B never answers, so the run as a whole ends with status 1 even though A and C import.
    auto& first = AddTerminal("Gate A", Answering(40));
    AddTerminal("Gate B", Silent());
    auto& third = AddTerminal("Gate C", Answering(25));
    const auto firstRecords = first.Records();
    const auto thirdRecords = third.Records();
    WriteDevices();

    std::string output;
    std::string errors;
    EXPECT_EQ(Run({"import-now"}, &output, &errors), 1) << output << errors;

    std::set<int32_t> operationIds;
    // The pair's first member is the device number; Watch takes a zero-based index, hence id - 1.
    for (const auto& [id, records] : {std::pair{1, firstRecords}, std::pair{3, thirdRecords}}) {
        const auto files = OperationFiles(id);
        ASSERT_EQ(files.size(), 1u) << id;
        const TEnrollOperation operation = ReadOperation(files.front());
        EXPECT_EQ(Movements(operation), Expected(records)) << id;
        operationIds.insert(operation.OperId);
        // Exactly one clear, and none of it before the file appeared, shows the terminal was
        // emptied only after its operation file was in place.
        EXPECT_EQ(Watch(id - 1).clears, 1) << id;
        EXPECT_EQ(Watch(id - 1).clearsBeforeFile, 0) << id;
    }
    EXPECT_EQ(first.RecordCount(), 0u);
    EXPECT_EQ(third.RecordCount(), 0u);
    // Two distinct ids, neither zero: each import got its own operation number.
    EXPECT_EQ(operationIds.size(), 2u);
    EXPECT_EQ(operationIds.count(0), 0u);

    EXPECT_TRUE(OperationFiles(2).empty());
    EXPECT_EQ(Watch(1).clears, 0);
    // The importing flag is back to 0 after a run that had a failure.
    EXPECT_TRUE(Contains(SettingsText(), "set_IsImporting=0")) << SettingsText();

    // Every line names its device; the summary says how each ended.
    EXPECT_TRUE(Contains(output, "Gate A: imported 40 records into " + outputFolder().string())) << output;
    EXPECT_TRUE(Contains(output, "Gate C: imported 25 records into ")) << output;
    EXPECT_TRUE(Contains(output, "Gate B: FAILED: the terminal did not answer (3 tries)")) << output;
    EXPECT_TRUE(Contains(output, "Gate A: Import_done")) << output;
}

TEST_F(ServiceProgramTest, ImportNowKeepsEachDevicesLinesTogetherWhileImportingInParallel)
{
    for (const char* name : {"North", "South", "East", "West"})
        AddTerminal(name, Answering(200));
    WriteDevices();
    WriteSettings("_ParallelImports=4\n");

    std::string output;
    ASSERT_EQ(Run({"import-now"}, &output), 0) << output;

    // Each device's lines come in one block, ending with its summary line.
    std::vector<std::string> order;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // The device is the text before the first colon; a new entry is pushed whenever it
        // changes, so a device whose lines were interleaved with another's appears twice.
        const std::string device = line.substr(0, line.find(':'));
        if (order.empty() || order.back() != device)
            order.push_back(device);
    }
    // Sorting drops the order of the blocks, which parallel imports may vary; a device split over
    // two blocks would give five names and fail the comparison.
    std::vector<std::string> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"East", "North", "South", "West"})) << output;
}

TEST_F(ServiceProgramTest, ImportNowWithDeviceNumbersImportsThoseAlone)
{
    auto& first = AddTerminal("Gate A", Answering(10));
    auto& second = AddTerminal("Gate B", Answering(10));
    WriteDevices();

    std::string output;
    // --device takes the device number, 2 here, not an index.
    EXPECT_EQ(Run({"import-now", "--device", "2"}, &output), 0) << output;
    EXPECT_EQ(first.RecordCount(), 10u);
    EXPECT_EQ(second.RecordCount(), 0u);
    // No request at all: the other terminal is not even contacted.
    EXPECT_TRUE(Watch(0).requests.empty());
    EXPECT_EQ(OperationFiles(2).size(), 1u);
}

TEST_F(ServiceProgramTest, ATerminalWithTooFewRecordsIsNoFailure)
{
    // Three records are fewer than an import takes; the run still succeeds and the terminal keeps
    // them.
    auto& few = AddTerminal("Small", Answering(3));
    WriteDevices();
    std::string output;
    EXPECT_EQ(Run({"import-now"}, &output), 0) << output;
    EXPECT_EQ(few.RecordCount(), 3u);
    EXPECT_TRUE(Contains(output, "Small: 3 records on the terminal, fewer than an import takes")) << output;
}

// A terminal lost in the middle of its transfer fails the run and keeps its records; one
// holding records that cannot be movements is emptied, the others saved and those held.
TEST_F(ServiceProgramTest, ImportNowFailsForATransferCutInTheMiddleAndHoldsWhatCannotBeImported)
{
    auto cut = Answering(3000);
    // The terminal closes the connection partway through sending its 3000 records.
    cut.fault = sim::Fault::kCloseMidTransfer;
    auto& lost = AddTerminal("Gate A", cut);
    auto& mixed = AddTerminal("Gate B", Answering(6));
    // "A7" is no employee number, so this punch cannot become a movement.
    ASSERT_TRUE(mixed.Punch(Punch("A7", {2024, 3, 5, 8, 0, 0})));
    WriteDevices();

    std::string output;
    EXPECT_EQ(Run({"import-now"}, &output), 1) << output;
    EXPECT_TRUE(Contains(output, "Gate A: The terminal stopped answering after 0 of 3000 records; it keeps its records"))
        << output;
    EXPECT_TRUE(Contains(output, "Gate A: FAILED: see the lines above")) << output;
    EXPECT_EQ(lost.RecordCount(), 3000u);
    EXPECT_TRUE(OperationFiles(1).empty());

    EXPECT_TRUE(Contains(output, "Gate B: Records that cannot be imported: 1, held in " +
                                     (programFolder() / "Held" / "D2.held").string()))
        << output;
    // The terminal is emptied even though one record was held; its six good records are saved.
    EXPECT_EQ(mixed.RecordCount(), 0u);
    ASSERT_EQ(OperationFiles(2).size(), 1u);
    EXPECT_EQ(ReadOperation(OperationFiles(2).front()).Movements().size(), 6u);

    // The run history has both: the failure with its reason, the import with what it held.
    const auto history = ReadRunHistory();
    ASSERT_EQ(history.size(), 2u);
    // History entries follow device order here: Gate A's failure first, then Gate B's import.
    EXPECT_EQ(history[0].Result, TRunResult::Failed);
    EXPECT_TRUE(Contains(history[0].Error, "The terminal stopped answering after 0 of 3000 records"))
        << history[0].Error;
    EXPECT_EQ(history[1].Result, TRunResult::Imported);
    EXPECT_EQ(history[1].File, OperationFiles(2).front().string());
    EXPECT_EQ(history[1].Held, 1);
    EXPECT_EQ(history[1].Error, "");
}

// A terminal that keeps its log and gives new records only: a run that finds none new succeeds,
// and the run history says so rather than counting a failure.
TEST_F(ServiceProgramTest, ARunWithNothingNewIsNoFailure)
{
    auto& kept = AddTerminal("Kept", Answering(6));
    // The terminal keeps its log, so the second run finds the same six records with none new.
    devices[0].DeviceEmptySetting = kImportNewRecordsOnly;
    WriteDevices();
    std::string output;
    // The first run imports all six; only the second should report nothing new.
    ASSERT_EQ(Run({"import-now"}, &output), 0) << output;
    ASSERT_EQ(Run({"import-now"}, &output), 0) << output;
    EXPECT_TRUE(Contains(output, "Kept: 6 records on the terminal, none new; nothing written")) << output;
    EXPECT_EQ(kept.RecordCount(), 6u);
    // Still one file: the second run wrote none.
    EXPECT_EQ(OperationFiles(1).size(), 1u);

    const auto history = ReadRunHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].Result, TRunResult::Imported);
    EXPECT_EQ(history[1].Result, TRunResult::NothingNew);
    EXPECT_TRUE(history[1].Succeeded());
    // Records counts what the terminal holds, six, though none were written.
    EXPECT_EQ(history[1].Records, 6);
    EXPECT_EQ(history[1].Error, "");
}

// Whatever keeps a run from starting: no terminal is contacted.
TEST_F(ServiceProgramTest, ARunThatCannotStartContactsNoTerminal)
{
    using Held = std::shared_ptr<sys::FileLock>;
    // Builds an arranger that takes a lock file in the program folder and returns it in a
    // shared_ptr, so the lock stays held while `held` lives during the case; an empty pointer when
    // it could not be taken.
    const auto holding = [this](const char* lockFile, sys::FileLock::Kind kind) {
        return [=, this] {
            auto lock = sys::FileLock::TryTake(programFolder() / lockFile, kind);
            return lock ? std::make_shared<sys::FileLock>(std::move(*lock)) : Held();
        };
    };
    struct Case {
        const char* what;
        std::function<Held()> arrange;
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Status 1 for conditions found at run time; status 2 for a device list that cannot be read or
    // a device number that does not exist.
    const std::vector<Case> cases{
        {"another run holds the run lock",
         holding("Import.lock", sys::FileLock::Kind::Exclusive),
         {},
         1,
         "Another import is running"},
        {"the window program's main window is open",
         holding("MainWindow.lock", sys::FileLock::Kind::Shared),
         {},
         1,
         "window program is open"},
        {"the output folder is missing",
         [this] {
             fs::remove_all(outputFolder());
             return Held();
         },
         {},
         1,
         "does not exist; no terminal was contacted"},
        {"the device list is damaged",
         [this] {
             WriteFile(devicesFile(), "not a packed file");
             return Held();
         },
         {},
         2,
         "Devices.dev cannot be read: not a packed file (no \"HC7\" mark)"},
        {"an unknown device number", [] { return Held(); }, {"--device", "7"}, 2, "There is no device numbered 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from one terminal and a present output folder, since an earlier
        // case may have removed the folder or damaged the list.
        while (devices.Count() > 0)
            devices.DeleteDevice(0);
        fs::create_directories(outputFolder());
        AddTerminal("Gate", Answering(10));
        WriteDevices();
        // Arranging after WriteDevices lets the damaged-list case overwrite the list just written.
        const Held held = c.arrange();
        std::vector<std::string> args{"import-now"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string output;
        std::string errors;
        EXPECT_EQ(Run(args, &output, &errors), c.status) << output << errors;
        EXPECT_TRUE(Contains(errors, c.says)) << errors;
        // The case's terminal received no request, whatever stopped the run.
        EXPECT_TRUE(LastWatch().requests.empty());
    }
}

TEST_F(ServiceProgramTest, BadUsageGivesTheUsageAndStatusTwo)
{
    struct Case {
        std::vector<std::string> args;
        std::string says; // what standard error holds besides the usage
    };
    // Every case must give status 2, the usage on standard error and nothing on standard output;
    // says is the extra text each adds.
    const Case cases[] = {
        {{}, "\nCommands:\n"},
        {{"frobnicate"}, "tarvik-service: The following argument was not expected: frobnicate\n"},
        {{"import-now", "--all"}, "tarvik-service import-now: The following argument was not expected: --all\n"},
        {{"import-now", "--device"}, "tarvik-service import-now: --device: 1 required ID missing\n"},
        {{"import-now", "--device", "x1"}, "tarvik-service import-now: --device: 'x1' is not a device number\n"},
        // One number after each --device.
        {{"import-now", "--device", "1", "2"}, "tarvik-service import-now: The following argument was not expected: 2\n"},
        {{"import-now", "run"}, "tarvik-service import-now: The following argument was not expected: run\n"},
        {{"run", "now"}, "tarvik-service run: The following argument was not expected: now\nusage: tarvik-service run\n"},
    };
    for (const Case& c : cases) {
        std::string output;
        std::string errors;
        EXPECT_EQ(RunHere(c.args, &output, &errors), 2) << testing::PrintToString(c.args);
        EXPECT_TRUE(Contains(errors, "usage: tarvik-service")) << errors;
        EXPECT_TRUE(Contains(errors, c.says)) << errors;
        EXPECT_EQ(output, "");
    }
}

TEST_F(ServiceProgramTest, HelpAndVersion)
{
    std::string output;
    EXPECT_EQ(Run({"--help"}, &output), 0);
    EXPECT_TRUE(Contains(output, "import-now [--device ID ...]")) << output;
    EXPECT_TRUE(Contains(output, "run")) << output;
    EXPECT_TRUE(Contains(output, "\n  receive [--port PORT] ")) << output;
    EXPECT_TRUE(Contains(output, "\n  backfill --device ID --from DATE --to DATE\n")) << output;
    EXPECT_EQ(Run({"--version"}, &output), 0);
    // The version line is the program name and the build's version macro, with nothing else.
    EXPECT_EQ(output, std::string("tarvik-service ") + TARVIK_TEST_VERSION + "\n");

    // A command's own help: its usage and what it does, wherever --help stands among its options.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"receive", "--help"}, {"receive", "--port", "0", "-h"}}) {
        std::string errors;
        EXPECT_EQ(RunHere(args, &output, &errors), 0) << errors;
        EXPECT_EQ(output, "usage: tarvik-service receive [--port PORT]\n\n"
                          "Receives the records that terminals send themselves, on _PushPort (or\n"
                          "PORT; 0: any free port), until stopped (for systemd)\n");
    }
}

TEST_F(ServiceProgramTest, SigtermDuringASlowTransferLeavesTheTerminalItsRecordsAndNoFile)
{
    // 20000 records answered with a 1000 ms delay keep the transfer running long enough to be
    // interrupted.
    sim::TerminalSimOptions slow = Answering(20000);
    slow.fault = sim::Fault::kSlow;
    slow.slowDelay = milliseconds(1000);
    auto& terminal = AddTerminal("Slow", slow);
    WriteDevices();

    const auto child = Start({"import-now"});
    {
        TerminalWatch& watch = Watch(0);
        std::unique_lock lock(watch.lock);
        // Waits, under the watch's lock, until the terminal has seen a DATA_READY request, so the
        // signal lands during the transfer rather than before it.
        ASSERT_TRUE(watch.changed.wait_for(lock, std::chrono::seconds(60), [&] {
            return std::any_of(watch.requests.begin(), watch.requests.end(),
                               [](const std::string& r) { return Contains(r, "DATA_READY"); });
        }));
    }
    // A run stopped by SIGTERM ends with status 1.
    child->Signal(SIGTERM);
    // The unit gives a stopping service 120 s.
    EXPECT_EQ(child->Wait(std::chrono::seconds(120)), 1) << child->Output() << child->Errors();

    // The terminal keeps every record, is not disabled, was never cleared, and no operation file
    // was left behind.
    EXPECT_EQ(terminal.RecordCount(), 20000u);
    EXPECT_FALSE(terminal.Disabled());
    EXPECT_EQ(Watch(0).clears, 0);
    EXPECT_TRUE(fs::is_empty(outputFolder()));
    EXPECT_TRUE(Contains(SettingsText(), "set_IsImporting=0")) << SettingsText();
}

TEST_F(ServiceProgramTest, ParallelImportsRunTogetherAndTheDeviceListKeepsEveryLastOperation)
{
    // Each dataset answer waits, so imports that run at once are seen under way together.
    for (int i = 0; i < 8; ++i) {
        // Every fourth terminal, T4 and T8, is silent; the other six answer with a 300 ms delay
        // per answer.
        sim::TerminalSimOptions options = i % 4 == 3 ? Silent() : Answering(100);
        if (options.fault == sim::Fault::kNone) {
            options.fault = sim::Fault::kSlow;
            options.slowDelay = milliseconds(300);
        }
        AddTerminal("T" + std::to_string(i + 1), options);
    }
    WriteDevices();
    WriteSettings("_ParallelImports=4\n");

    std::string output;
    EXPECT_EQ(Run({"import-now"}, &output), 1) << output;
    // With four imports allowed at once, at least two transfers must have overlapped.
    EXPECT_GE(MostInTransfer(), 2) << "no two imports were under way at once";

    TEnrollDevicesList saved;
    ReadDevices(saved);
    ASSERT_EQ(saved.Count(), 8);
    std::set<int32_t> ids;
    for (int i = 0; i < 8; ++i) {
        const bool silent = i % 4 == 3;
        // The saved device list keeps each import's operation: 100 enrolls for an answering
        // terminal, 0 for a silent one.
        EXPECT_EQ(saved[i].EnrollOperation.OperTotalEnrolls, silent ? 0 : 100) << i;
        EXPECT_EQ(OperationFiles(i + 1).size(), silent ? 0u : 1u) << i;
        if (!silent)
            ids.insert(saved[i].EnrollOperation.OperId);
    }
    // Six answering terminals, six distinct nonzero operation ids: no two parallel imports shared
    // a number.
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(ids.count(0), 0u);
}

TEST_F(ServiceProgramTest, TheClockOptionSetsEachImportedTerminalToTheComputersTime)
{
    sim::TerminalSimOptions ahead = Answering(10);
    // The terminal's clock runs 300 s ahead of the computer's.
    ahead.clockOffset = std::chrono::seconds(300);
    auto& terminal = AddTerminal("Clocked", ahead);
    WriteDevices();
    WriteSettings("_SyncTerminalClock=1\n");

    std::string output;
    EXPECT_EQ(Run({"import-now"}, &output), 0) << output;
    // Two seconds of slack allow for the time between setting and reading the clock.
    EXPECT_LE(std::chrono::abs(terminal.ClockOffset()), std::chrono::seconds(2));
    // Only the start of the amount is matched, so the exact wording of the 300 s offset is not
    // pinned.
    EXPECT_TRUE(Contains(output, "Clocked: The terminal's clock was 30")) << output;
    EXPECT_TRUE(Contains(output, "ahead of the computer's")) << output;
    const auto& requests = Watch(0).requests;
    const auto set = std::find_if(requests.begin(), requests.end(), [](auto& r) { return Contains(r, "SET_TIME"); });
    ASSERT_NE(set, requests.end());
    // A REFRESH_DATA request follows the SET_TIME request in the order the terminal saw them.
    EXPECT_NE(std::find_if(set, requests.end(), [](auto& r) { return Contains(r, "REFRESH_DATA"); }), requests.end());
}

TEST_F(ServiceProgramTest, WithoutTheClockOptionNoClockIsTouched)
{
    sim::TerminalSimOptions ahead = Answering(10);
    ahead.clockOffset = std::chrono::seconds(300);
    auto& terminal = AddTerminal("Clocked", ahead);
    WriteDevices();
    EXPECT_EQ(Run({"import-now"}), 0);
    // The offset is exactly as set: no request changed the clock.
    EXPECT_EQ(terminal.ClockOffset(), std::chrono::seconds(300));
}

} // namespace
} // namespace tarvik::test
