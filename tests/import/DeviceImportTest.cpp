/*
 * Tests ImportDevice against simulated terminals: how each import ends, the log lines it writes,
 * how many times it saves the device list, and how many records the terminal keeps. Import hooks
 * the list save to count calls and collects every log line. Saving passes an operation saver,
 * either a fixed name or the program's own. Devices are indexed in the order AddTerminal adds
 * them, and later tests follow one device through several imports that change the terminal in
 * between.
 */
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "ImportTestSupport.h"
#include "SavedPunches.h"
#include "env/DeliveredRecords.h"
#include "import/DeviceImport.h"
#include "sys/File.h"

namespace tarvik::test {
namespace {

// What one import gave: its result, every logged line in order, and how many times the device list
// was saved.
struct Imported {
    TDeviceImportResult result;
    std::vector<LoggedLine> lines;
    int listSaves = 0;
};

// Replaces the list saver with one that counts each call and then calls the original saver, if
// there is one.
Imported Import(TEnrollDevice& device, TImportSaving saving)
{
    Imported imported;
    const auto listSave = saving.SaveDevicesList;
    saving.SaveDevicesList = [&imported, listSave](TEnrollDevice& d) {
        ++imported.listSaves;
        if (listSave)
            listSave(d);
    };
    // Each log entry is kept as its text and log type.
    imported.result = ImportDevice(device, saving,
                                   [&](const std::string& text, const TEnrollLog& log) {
                                       imported.lines.push_back({text, log.LogType});
                                   },
                                   {});
    return imported;
}

// Only the operation saver is set, so list saves are merely counted.
TImportSaving Saving(std::function<std::string(TEnrollDevice&)> save)
{
    TImportSaving saving;
    saving.SaveOperation = std::move(save);
    return saving;
}

// Saves nothing; it only returns a file name the result can be checked against.
std::string Named(TEnrollDevice&)
{
    return "saved.edf";
}

// Both the text and the type must match exactly.
bool HasLine(const Imported& imported, const std::string& text, TEnrollLogType type)
{
    return std::find(imported.lines.begin(), imported.lines.end(), LoggedLine{text, type}) != imported.lines.end();
}

TEST_F(ImportTest, EachWayAnImportEndsHasItsOutcome)
{
    // Devices are indexed in the order they were added: Full 0, Few 1, Silent 2, Refusing save 3.
    auto& records = AddTerminal("Full", SimWith(12));
    auto& few = AddTerminal("Few", SimWith(4));
    AddTerminal("Silent", Silent());
    auto& refusing = AddTerminal("Refusing save", SimWith(12));
    TEnrollDevice& serial = devices.AddDevice(devices.getNewId(), "", "Serial", "", "", "", edtFingerPrint, 0, 0, true,
                                              false, 1, edcSerial, "1", 9600, "", 0, "");
    TEnrollDevice& handPunch = devices.AddDevice(devices.getNewId(), "", "Hand", "", "", "", edtHandPunch, 0, 0, true,
                                                 false, 1, edcEtherNet, "", 0, "127.0.0.1", 1, "");

    const Imported full = Import(devices[0], Saving(Named));
    EXPECT_EQ(full.result.outcome, TImportOutcome::Imported);
    EXPECT_EQ(full.result.fileName, "saved.edf");
    // A successful import saves the device list exactly once.
    EXPECT_EQ(full.listSaves, 1);
    EXPECT_TRUE(HasLine(full, "Import_done", eltOk));
    EXPECT_EQ(records.RecordCount(), 0u);

    const Imported fewer = Import(devices[1], Saving(Named));
    // Four records are too few to import: the list is not saved and the terminal keeps all four.
    EXPECT_EQ(fewer.result.outcome, TImportOutcome::TooFewRecords);
    EXPECT_EQ(fewer.listSaves, 0);
    EXPECT_EQ(few.RecordCount(), 4u);

    const Imported silent = Import(devices[2], Saving(Named));
    EXPECT_EQ(silent.result.outcome, TImportOutcome::NotConnected);
    EXPECT_TRUE(HasLine(silent, " Error connection with device : Silent", eltError));

    // A saver that throws makes the import fail. The exception's text ends the error line, and the
    // terminal is not emptied.
    const Imported unsaved =
        Import(devices[3], Saving([](TEnrollDevice&) -> std::string { throw std::runtime_error("disk full"); }));
    EXPECT_EQ(unsaved.result.outcome, TImportOutcome::Failed);
    EXPECT_TRUE(HasLine(unsaved, "The records could not be saved; the terminal keeps them: disk full", eltError));
    EXPECT_EQ(refusing.RecordCount(), 12u);

    // Out of reach on this platform: failed, and not worth another try.
    EXPECT_EQ(Import(serial, Saving(Named)).result.outcome, TImportOutcome::Failed);
    const Imported hand = Import(handPunch, Saving(Named));
    EXPECT_EQ(hand.result.outcome, TImportOutcome::Failed);
    EXPECT_TRUE(HasLine(hand, "Device Hand is of type 1, which cannot be imported", eltError));
}

// A transfer that dies after the count fails the device with its line; records held instead of
// imported are counted in a device's result.
TEST_F(ImportTest, ACutTransferFailsTheDeviceAndHeldRecordsAreCounted)
{
    std::filesystem::create_directories(ProgramFolderPath());
    // The simulated terminal closes its connection partway through sending 3000 records.
    auto cut = SimWith(3000);
    cut.fault = sim::Fault::kCloseMidTransfer;
    auto& lost = AddTerminal("Lost", cut);
    // Besides its six records, this terminal gets punches from the users X1 and -1; the result
    // counts exactly these two as held.
    auto& mixed = AddTerminal("Mixed", SimWith(6), edtFingerPrintColored);
    ASSERT_TRUE(mixed.Punch(Punch("X1", {2024, 3, 5, 8, 0, 0})));
    ASSERT_TRUE(mixed.Punch(Punch("-1", {2024, 3, 5, 8, 1, 0})));

    const Imported failed = Import(devices[0], Saving(Named));
    EXPECT_EQ(failed.result.outcome, TImportOutcome::Failed);
    EXPECT_TRUE(
        HasLine(failed, "The terminal stopped answering after 0 of 3000 records; it keeps its records", eltError));
    // A failed transfer saves no device list.
    EXPECT_EQ(failed.listSaves, 0);
    EXPECT_EQ(lost.RecordCount(), 3000u);

    const Imported held = Import(devices[1], Saving(Named));
    EXPECT_EQ(held.result.outcome, TImportOutcome::Imported);
    EXPECT_EQ(held.result.held, 2);
    // The import still empties the terminal, held records included.
    EXPECT_EQ(mixed.RecordCount(), 0u);
}

// The list save fails after the operation file is saved: the outcome is Failed, but the file name
// is still reported.
TEST_F(ImportTest, AFailedListSaveIsTheDevicesErrorLineAndTheRecordsStaySaved)
{
    AddTerminal("Gate", SimWith(8));
    TImportSaving saving = Saving(Named);
    saving.SaveDevicesList = [](TEnrollDevice&) { throw std::runtime_error("read-only folder"); };
    const Imported imported = Import(devices[0], saving);
    EXPECT_EQ(imported.result.outcome, TImportOutcome::Failed);
    EXPECT_EQ(imported.result.fileName, "saved.edf");
    EXPECT_TRUE(HasLine(imported, "Error saving the devices list / read-only folder", eltError));
}

TEST_F(ImportTest, ThreadsWithAnSdkOfTheirOwnConnectThroughDifferentObjects)
{
    // The process-wide SDK, made before any thread has its own.
    TerminalSdk& process = CreateSharedSdk();
    TerminalSdk* seen[2] = {};
    std::thread threads[2];
    // Both objects live at once, so that their addresses tell them apart. (Not std::latch: its wait
    // hung under Wine, where GCC 12's library waits without a futex.)
    std::mutex mutex;
    std::condition_variable changed;
    int made = 0;
    for (int i = 0; i < 2; ++i) {
        threads[i] = std::thread([&, i] {
            // While this lives, the thread has no shared SDK until its first CreateSharedSdk.
            const TThreadSdk own;
            EXPECT_EQ(SharedSdk(), nullptr) << "made at the thread's first connect";
            seen[i] = &CreateSharedSdk();
            EXPECT_EQ(SharedSdk(), seen[i]);
            std::unique_lock lock(mutex);
            ++made;
            changed.notify_all();
            // Each thread waits until both have made theirs, so neither object is gone while the
            // other is made, and equal addresses cannot come from reuse.
            changed.wait(lock, [&] { return made == 2; });
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[0], &process);
    // The threads' own SDKs do not replace the one made in the main thread.
    EXPECT_EQ(SharedSdk(), &process);
}

// Empties the terminal's log as another program would.
void EmptyElsewhere(const sim::TerminalSim& terminal)
{
    // A connection of its own, apart from the import's SDK.
    const std::unique_ptr<TerminalSdk> other = CreateNetworkSdk(GenerousTimeouts());
    ASSERT_TRUE(other->Connect_Net("127.0.0.1", terminal.Port()));
    ASSERT_TRUE(other->ClearGLog(1));
    other->Disconnect();
}

// Imports with punches added between them, a terminal emptied by another program and its clock
// moved back: every record the terminal ever held is in exactly one operation file, and the
// terminal keeps its log.
TEST_F(ImportTest, ANewRecordsOnlyDeviceSavesEachRecordOnce)
{
    // The same run of imports for each of the three device types.
    for (const TEnrollDevType type : {edtFingerPrint, edtFingerPrintColored, edtZKVer3}) {
        SCOPED_TRACE("device type " + std::to_string(type));
        auto& terminal = AddTerminal("Gate", SimWith(8), type);
        TEnrollDevice& device = devices[devices.Count() - 1];
        device.DeviceEmptySetting = kImportNewRecordsOnly;
        // Every record the terminal ever held, once.
        std::multiset<SavedPunch> everHeld;
        for (const auto& record : terminal.Records())
            everHeld.insert(SavedPunchOf(record));
        // Punches on the terminal and records the punch as one that must be saved.
        const auto punch = [&](const std::string& user, protocol::RecordTime time) {
            const protocol::AttendanceRecord record = Punch(user, time);
            ASSERT_TRUE(terminal.Punch(record));
            everHeld.insert(SavedPunchOf(record));
        };
        struct Step {
            const char* what;
            std::function<void()> change;
            // Each step gives the info line the import must log and how many new operation files
            // it adds.
            const char* line; // the count line of the import after the change
            std::size_t newFiles;
        };
        const std::vector<Step> steps{
            {"first import", [] {}, "8 records on the terminal, 8 new", 1},
            {"three punches",
             [&] {
                 // Three punches a minute apart: 11 on the terminal, 3 new.
                 for (int minute : {1, 2, 3})
                     punch("8", {2025, 3, 4, 8, minute, 5});
             },
             "11 records on the terminal, 3 new", 1},
            {"nothing new", [] {}, "11 records on the terminal, 0 new; nothing to save", 0},
            {"emptied elsewhere, the clock moved back",
             [&] {
                 EmptyElsewhere(terminal);
                 punch("41", {2023, 6, 1, 7, 0, 0});
                 // The same employee and minute as a record delivered before, another second.
                 punch("008", {2025, 3, 4, 8, 1, 6});
                 for (int minute : {1, 2, 3})
                     punch("12", {2023, 6, 1, 7, minute, 0});
             },
             "5 records on the terminal, 5 new", 1},
            {"a punch repeated to the second",
             [&] {
                 // A second record identical to one already on the terminal; it counts as new and
                 // is saved again.
                 punch("41", {2023, 6, 1, 7, 0, 0});
                 punch("9", {2023, 6, 1, 7, 5, 0});
             },
             "7 records on the terminal, 2 new", 1},
        };
        // A running total: a step with nothing new adds no file and must end NothingNew.
        std::size_t files = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.change();
            const Imported imported = Import(device, Saving(SaveProgramOperation));
            EXPECT_TRUE(HasLine(imported, step.line, eltInfo));
            EXPECT_EQ(imported.result.outcome,
                      step.newFiles == 0 ? TImportOutcome::NothingNew : TImportOutcome::Imported);
            files += step.newFiles;
            EXPECT_EQ(OperationFileCount(outputFolder(), device.DeviceId), files);
        }
        // Across all files, every record the terminal ever held is saved exactly once.
        EXPECT_EQ(SavedPunches(outputFolder(), device.DeviceId), everHeld);
        // New-records-only mode never empties the terminal: 5 punches after the wipe plus 2 later.
        EXPECT_EQ(terminal.RecordCount(), 7u);
        // What the store remembers is what the terminal holds, not all it ever held.
        const std::string store = sys::ReadWholeFile(DeliveredRecordsFilePath(device.DeviceId));
        // One line for each record the terminal now holds (7), not the 18 ever saved.
        EXPECT_EQ(std::count(store.begin(), store.end(), '\n'), 7);
    }
}

// A device that leaves its terminal's log (0, or a value this program does not know) writes the
// whole log each time, and says so.
TEST_F(ImportTest, ADeviceThatLeavesItsLogSaysEachImportWroteItWhole)
{
    // Zero and a setting this program does not know both keep the log and save it whole.
    for (const int32_t setting : {0, 7}) {
        SCOPED_TRACE("emptying setting " + std::to_string(setting));
        auto& terminal = AddTerminal("Gate", SimWith(6));
        TEnrollDevice& device = devices[devices.Count() - 1];
        device.DeviceEmptySetting = setting;
        for (int run = 0; run < 2; ++run) {
            const Imported imported = Import(device, Saving(SaveProgramOperation));
            EXPECT_EQ(imported.result.outcome, TImportOutcome::Imported);
            EXPECT_TRUE(
                HasLine(imported, "6 records on the terminal, all written again: the terminal keeps its log", eltWarn));
        }
        EXPECT_EQ(terminal.RecordCount(), 6u);
        // Two imports of six records each save twelve punches.
        EXPECT_EQ(SavedPunches(outputFolder(), device.DeviceId).size(), 12u);
        // These settings keep no store of delivered records.
        EXPECT_FALSE(std::filesystem::exists(DeliveredRecordsFilePath(device.DeviceId)));
    }
}

// A terminal set to be emptied that refuses: its saved records count as delivered, so the next
// import saves only what came since, and one that empties it starts afresh.
TEST_F(ImportTest, RecordsSavedBeforeARefusedClearAreNotSavedAgain)
{
    auto options = SimWith(8);
    // The terminal refuses every request to clear its log.
    options.fault = sim::Fault::kRefuseClear;
    auto& terminal = AddTerminal("Gate", options);
    TEnrollDevice& device = devices[0];
    std::multiset<SavedPunch> everHeld;
    for (const auto& record : terminal.Records())
        everHeld.insert(SavedPunchOf(record));

    // The first import saves all eight; the refused clear leaves them on the terminal.
    EXPECT_EQ(Import(device, Saving(SaveProgramOperation)).result.outcome, TImportOutcome::Imported);
    const Imported again = Import(device, Saving(SaveProgramOperation));
    // The eight saved records count as delivered, so no file is written.
    EXPECT_EQ(again.result.outcome, TImportOutcome::NothingNew);
    EXPECT_TRUE(HasLine(again, "8 records on the terminal, 0 new; nothing to save", eltInfo));
    const protocol::AttendanceRecord late = Punch("5", {2025, 1, 2, 9, 0, 0});
    ASSERT_TRUE(terminal.Punch(late));
    everHeld.insert(SavedPunchOf(late));
    const Imported next = Import(device, Saving(SaveProgramOperation));
    EXPECT_EQ(next.result.outcome, TImportOutcome::Imported);
    // Of nine on the terminal, only the late punch is new and saved.
    EXPECT_TRUE(HasLine(next, "9 records on the terminal, 1 new", eltInfo));
    EXPECT_EQ(SavedPunches(outputFolder(), device.DeviceId), everHeld);
    // One file for the first eight records and one for the late punch.
    EXPECT_EQ(OperationFileCount(outputFolder(), device.DeviceId), 2u);
}

} // namespace
} // namespace tarvik::test
