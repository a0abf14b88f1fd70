// Power lost after any step of an import, an upload and a settings save: the durable-file layer's
// steps are recorded, every state a power cut could leave is rebuilt (CrashRecorder.h), and each
// must keep what the program promised before the cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "CrashRecorder.h"
#include "FileFaults.h"
#include "Platform.h"
#include "RecordingSdk.h"
#include "SavedPunches.h"
#include "SimTestSupport.h"
#include "TempFiles.h"
#include "core/DayTime.h"
#include "core/EnrollDevicesList.h"
#include "device/PushSpoolImport.h"
#include "device/SharedSdk.h"
#include "env/PackedFile.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"
#include "import/DeviceImport.h"
#include "import/ImportSaving.h"
#include "push/PushFiles.h"
#include "push/PushSpool.h"
#include "push/PushSpoolCompact.h"
#include "push/PushSpoolTake.h"
#include "sys/DurableFile.h"
#include "sys/SystemError.h"

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

// The mark that MarkingSdk records when a clear of the terminal's log succeeds.
constexpr const char* kEmptied = "the terminal's log is emptied";
// Prefix of the marks recorded after an upload was made durable; the number that follows is how
// many records were acknowledged in total.
constexpr const char* kAcknowledged = "acknowledged ";

// Passes every call on, and marks the moment the terminal's log is emptied.
class MarkingSdk : public RecordingSdk {
public:
    // The shared call log given to RecordingSdk is a fresh vector that this test does not read.
    MarkingSdk(std::unique_ptr<TerminalSdk> inner, CrashRecorder& recorder)
        : RecordingSdk(std::move(inner), std::make_shared<std::vector<std::string>>()), FRecorder(recorder)
    {
    }
    bool ClearGLog(int32_t m) override
    {
        // The mark comes only after the clear has returned success, so a state cut before it
        // counts as not emptied.
        const bool cleared = RecordingSdk::ClearGLog(m);
        if (cleared)
            FRecorder.Mark(kEmptied);
        return cleared;
    }

private:
    CrashRecorder& FRecorder;
};

class PowerLoss : public ::testing::Test {
protected:
    // Points the common application-data folder at disk(), so the files the program writes fall
    // under the recorder's root.
    PowerLoss() : FCommon("TARVIK_COMMON_APPDATA", disk().string())
    {
        ResetSettings();
        fs::create_directories(disk());
        GetProgramFolder(true);
        fs::create_directories(output());
        fs::create_directories(push::PushFolderPath());
        ImportedDataDir = output().string() + "/";
        LastOperationId = 40;
        // The settings are saved here so that a settings file exists before any recording starts.
        EXPECT_TRUE(SaveSettings(""));
    }
    ~PowerLoss() override
    {
        // Puts the SDK factory back so that it cannot reach a recorder a test has already
        // destroyed.
        SetSharedSdkFactory({});
        ResetSettings();
    }

    fs::path disk() const { return FDir.path() / "disk"; }
    fs::path output() const { return disk() / "output"; }
    fs::path crash() const { return FDir.path() / "crash"; }

    void SaveDevices() { ASSERT_TRUE(WritePackedText(GetDevicesFilePath(), devices.GetJSonText())); }

    // What any program keeps whole: the device list and the settings are the old or a new whole
    // file, never missing; an operation file, a mark of the receiver or its sent commands are a
    // whole file or absent.
    std::string CheckWholeFiles(const CrashState& state, const WholeVersions& versions) const
    {
        // A required file may be missing only if it never had a whole version, meaning it was
        // neither there at the start nor renamed or linked into place.
        const std::set<fs::path> required{GetDevicesFilePath(), GetSettingsFilePath()};
        for (const fs::path& path : required)
            if (versions.count(path) && !state.Files.count(path))
                return path.filename().string() + " is missing";
        static const std::set<std::string> wholeKinds{".dev",        ".ini",  ".edf",       ".taken",     ".taking",
                                                      ".compacting", ".sent", ".delivered", ".delivering"};
        for (const auto& [path, file] : state.Files) {
            if (!wholeKinds.count(path.extension().string()))
                continue;
            const auto known = versions.find(path);
            // A file of a whole kind must match one of its recorded versions byte for byte, so a
            // file of that kind that was written in place, never renamed and not there at the
            // start fails for any content.
            if (known == versions.end() ||
                std::find(known->second.begin(), known->second.end(), file.Bytes) == known->second.end())
                return path.filename().string() + " holds " + std::to_string(file.Bytes.size()) +
                       " bytes that are no whole version of it";
        }
        return {};
    }

    // Runs `check` in every crash state rebuilt under crash(), the program's folders pointing there.
    void ExpectEveryCrashStateSound(CrashRecorder& recorder, const std::function<std::string(const CrashState&)>& check)
    {
        // Stops recording first, so that the checks below do not record their own writes and the
        // step list no longer changes.
        recorder.Stop();
        // A write that went around the layer would make the model wrong for every crash state, so
        // this is asserted before any state is checked.
        ASSERT_EQ(CompareWithDisk(recorder), "");
        const WholeVersions versions = WholeVersionsOf(recorder);
        const ScopedEnv common("TARVIK_COMMON_APPDATA", crash().string());
        const std::string importedBefore = ImportedDataDir;
        // Points the program at crash(), so that `check` reads and writes the rebuilt state
        // instead of the real disk.
        ImportedDataDir = (crash() / "output").string() + "/";
        std::size_t states = 0;
        const std::vector<std::string> failures = CheckEveryCrashState(
            recorder,
            [&](const CrashState& state) {
                // Each state is rebuilt before both checks run, so `check` may change crash(), for
                // example by running the next import.
                Materialize(state, disk(), crash());
                if (std::string wrong = CheckWholeFiles(state, versions); !wrong.empty())
                    return wrong;
                return check(state);
            },
            states);
        // ImportedDataDir is restored here; the environment variable is restored when `common`
        // goes out of scope.
        ImportedDataDir = importedBefore;
        // One state only would mean that no step was recorded.
        EXPECT_GT(states, 1u);
        // Only the first three failures are reported in full, to keep the output short.
        for (std::size_t i = 0; i < std::min<std::size_t>(failures.size(), 3); ++i)
            ADD_FAILURE() << failures[i];
        EXPECT_TRUE(failures.empty()) << failures.size() << " of " << states << " crash states are unsound";
    }

    TEnrollDevicesList devices;

private:
    TempDir FDir;
    ScopedEnv FCommon;
};

// The check itself: a file renamed into place before its bytes are flushed may be found empty or
// torn after a power cut, and is caught; flushed first, it is always whole.
TEST_F(PowerLoss, AReplacementRenamedBeforeItsBytesAreFlushedIsCaught)
{
    const fs::path target = disk() / "List.dev";
    const fs::path next = disk() / "List.dev.next";
    for (const bool flushed : {true, false}) {
        SCOPED_TRACE(flushed ? "flushed before the rename" : "renamed unflushed");
        // Written before the recorder starts, so the old list is the file's initial version.
        sys::WriteDurably(target, "the old whole list");
        CrashRecorder recorder(disk());
        {
            sys::File file = sys::File::Open(next, sys::OpenMode::ReadWriteCreate);
            file.WriteAt(0, "the new whole list");
            if (flushed)
                file.Flush();
        }
        sys::RenameDurably(next, target);
        recorder.Stop();
        const WholeVersions versions = WholeVersionsOf(recorder);
        std::size_t states = 0;
        const std::vector<std::string> failures = CheckEveryCrashState(
            recorder, [&](const CrashState& state) { return CheckWholeFiles(state, versions); }, states);
        // Renamed unflushed, the states with every name but flushed bytes find List.dev empty,
        // which matches neither whole version.
        EXPECT_EQ(failures.empty(), flushed) << (failures.empty() ? std::string() : failures.front());
    }
}

TEST_F(PowerLoss, AnImportEmptiesItsTerminalOnlyOnceItsRecordsAreInAFileThatSurvives)
{
    sim::TerminalSim terminal(SimWith(12));
    TEnrollDevice& device = devices.AddDevice(3, "", "Gate C", "", "", "", edtFingerPrint, 0, 0, true, false, 1,
                                              edcEtherNet, "", 0, "127.0.0.1", terminal.Port(), "");
    SaveDevices();

    CrashRecorder recorder(disk());
    SetSharedSdkFactory(
        [&recorder] { return std::make_unique<MarkingSdk>(CreateNetworkSdk(GenerousTimeouts()), recorder); });
    const TDeviceImportResult result =
        ImportDevice(device, ProgramImportSaving(devices), [](const std::string&, const TEnrollLog&) {}, {});
    recorder.Stop();
    ASSERT_EQ(result.outcome, TImportOutcome::Imported);
    // The import must have emptied the terminal and saved all 12 records, otherwise the crash
    // check below would prove nothing.
    ASSERT_EQ(terminal.RecordCount(), 0u);
    const std::multiset<SavedPunch> imported = SavedPunches(output(), 3);
    ASSERT_EQ(imported.size(), 12u);

    ExpectEveryCrashStateSound(recorder, [&](const CrashState& state) -> std::string {
        const bool emptied = std::count(state.MarksBefore.begin(), state.MarksBefore.end(), kEmptied) > 0;
        const std::multiset<SavedPunch> saved = SavedPunches(crash() / "output", 3);
        // Before the emptied mark the terminal still holds the records, so only states after it
        // must keep all of them; both multisets are sorted, as std::includes needs.
        if (emptied && !std::includes(saved.begin(), saved.end(), imported.begin(), imported.end()))
            return "the terminal is emptied, but only " + std::to_string(saved.size()) +
                   " of its 12 records are in a surviving operation file";
        return {};
    });
}

// A device that keeps its terminal's log imports new records only: after a power cut at any step of
// an import that saves new records, the next import still leaves each record in exactly one
// operation file.
TEST_F(PowerLoss, ANewRecordsOnlyImportCutAnywhereStillSavesEachRecordOnce)
{
    sim::TerminalSim terminal(SimWith(12));
    TEnrollDevice& device =
        devices.AddDevice(4, "", "Gate D", "", "", "", edtFingerPrintColored, 0, 0, true, false, kImportNewRecordsOnly,
                          edcEtherNet, "", 0, "127.0.0.1", terminal.Port(), "");
    SaveDevices();
    SetSharedSdkFactory([] { return CreateNetworkSdk(GenerousTimeouts()); });
    const auto import = [&] {
        return ImportDevice(device, ProgramImportSaving(devices), [](const std::string&, const TEnrollLog&) {}, {})
            .outcome;
    };
    // The first import, taken before recording, leaves the terminal's 12 records saved, so the
    // recorded import saves only the 5 new punches.
    ASSERT_EQ(import(), TImportOutcome::Imported);
    for (int minute = 1; minute <= 5; ++minute)
        ASSERT_TRUE(terminal.Punch(Punch("77", {2026, 12, 2, 9, minute, 0})));
    std::multiset<SavedPunch> all;
    for (const auto& record : terminal.Records())
        all.insert(SavedPunchOf(record));

    CrashRecorder recorder(disk());
    ASSERT_EQ(import(), TImportOutcome::Imported);
    recorder.Stop();
    ASSERT_EQ(SavedPunches(output(), 4), all);
    // The terminal keeps its log: 12 earlier records plus 5 new ones.
    ASSERT_EQ(terminal.RecordCount(), 17u);

    ExpectEveryCrashStateSound(recorder, [&](const CrashState&) -> std::string {
        // The same terminal serves every state; the import after the cut must take the records the
        // cut lost without saving any twice.
        const TImportOutcome next = import();
        if (next != TImportOutcome::Imported && next != TImportOutcome::NothingNew)
            return "the import after the cut ended as " + std::to_string(static_cast<int>(next));
        const std::multiset<SavedPunch> saved = SavedPunches(crash() / "output", 4);
        if (saved != all)
            return std::to_string(saved.size()) + " records saved after the next import, not each of the " +
                   std::to_string(all.size()) + " once";
        return {};
    });
}

// Whether the system refuses to replace the spool when it is compacted (as Windows does while the
// receiver holds it open, without POSIX renames).
class UploadPowerLoss : public PowerLoss, public ::testing::WithParamInterface<bool> {};

// Uploads acknowledged, imported, the spool compacted (or the compaction refused and taken back),
// more uploads and a second import: every acknowledged record stays in the spool or an operation
// file, exactly once.
TEST_P(UploadPowerLoss, EveryAcknowledgedUploadIsInTheSpoolOrAnOperationFileExactlyOnce)
{
    const bool refused = GetParam();
    // The Done case needs a system that replaces a file the receiver holds open; elsewhere only
    // Refused runs.
    if (!refused && !ReplacesOpenFiles())
        GTEST_SKIP() << "this system refuses to replace the spool that the receiver holds open, as the Refused "
                        "case plays";
    constexpr int32_t kId = 7;
    TEnrollDevice& device = devices.AddDevice(kId, "", "Push gate", "", "", "", edtFingerPrint, 0, 0, true, false, 1,
                                              edcPush, "", 0, "", 0, "", "PUSH0007");
    SaveDevices();
    std::vector<push::PushRecord> records;
    // Fourteen records a minute apart from 08:00, their status alternating between 0 and 1.
    for (int i = 0; i < 14; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "2026-12-01 %02d:%02d:00", 8 + i / 60, i % 60);
        records.push_back({std::to_string(100 + i), time, i % 2, 1, 0});
    }
    const auto punchOf = [](const push::PushRecord& r) {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        std::sscanf(r.Time.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
        return SavedPunch{std::stoi(r.Pin), r.Status, year, month, day, hour, minute};
    };
    const auto spoolFile = push::SpoolFile(push::PushFolderPath(), kId);
    const auto import = [&] {
        const TDeviceImportResult result =
            ImportDevice(device, ProgramImportSaving(devices), [](const std::string&, const TEnrollLog&) {}, {});
        EXPECT_EQ(result.outcome, TImportOutcome::Imported);
    };

    CrashRecorder recorder(disk());
    {
        push::PushSpool spool(spoolFile);
        const auto upload = [&](std::size_t from, std::size_t to) {
            const push::PushSpool::Appended appended =
                spool.Append(std::vector<push::PushRecord>(records.begin() + from, records.begin() + to));
            spool.MakeDurable(appended.Ticket);
            // The mark is recorded only once the appended records are durable, and carries how
            // many records have been acknowledged so far.
            recorder.Mark(kAcknowledged + std::to_string(to));
        };
        upload(0, 8);
        import();
        if (refused) {
            const ReplacementRefusal refusal(spoolFile);
            EXPECT_THROW(push::CompactSpool(push::PushFolderPath(), kId, 2), sys::ESystemError);
        } else {
            push::CompactSpool(push::PushFolderPath(), kId, 2);
        }
        const std::string compacted = sys::ReadWholeFile(spoolFile);
        // A refused compaction leaves all 8 lines in the spool, a completed one leaves 2.
        EXPECT_EQ(std::count(compacted.begin(), compacted.end(), '\n'), refused ? 8 : 2);
        upload(8, 14);
        import();
    }
    recorder.Stop();
    std::multiset<SavedPunch> all;
    for (const push::PushRecord& r : records)
        all.insert(punchOf(r));
    // Without a power cut, every record ends up in an operation file.
    ASSERT_EQ(SavedPunches(output(), kId), all);

    ExpectEveryCrashStateSound(recorder, [&](const CrashState& state) -> std::string {
        std::size_t acknowledged = 0;
        for (const std::string& mark : state.MarksBefore)
            if (mark.starts_with(kAcknowledged))
                acknowledged = std::stoul(mark.substr(std::string(kAcknowledged).size()));
        // What the next import finds: the crash settled first, as it settles it.
        TEnrollDevice settling(kId);
        // Settles the crash state the way the next import would, before the records are counted.
        ConnectPushSpool(settling);
        std::multiset<SavedPunch> kept = SavedPunches(crash() / "output", kId);
        for (const push::PushRecord& r : push::ReadUntaken(push::PushFolderPath(), kId).Records)
            kept.insert(punchOf(r));
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::size_t copies = kept.count(punchOf(records[i]));
            // A record is never to be kept twice, and one acknowledged before the cut is never to
            // be lost; a record uploaded but not yet acknowledged may be missing.
            if (copies > 1 || (i < acknowledged && copies == 0))
                return "acknowledged record " + std::to_string(i) + " is kept " + std::to_string(copies) + " times";
        }
        return {};
    });
}

// The names of the two cases: Refused for a refused compaction, Done for a completed one.
INSTANTIATE_TEST_SUITE_P(Compaction, UploadPowerLoss, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Refused" : "Done"; });

TEST_F(PowerLoss, SettingsAreTheOldOrTheNewWholeFile)
{
    CrashRecorder recorder(disk());
    // Two saves in a row, so the settings file passes through several whole versions.
    for (int32_t id : {41, 42}) {
        LastOperationId = id;
        ASSERT_TRUE(SaveSettings(""));
    }
    // Only CheckWholeFiles decides here: the settings file must be present in every state and hold
    // one of its whole versions.
    ExpectEveryCrashStateSound(recorder, [](const CrashState&) { return std::string(); });
}

} // namespace
} // namespace tarvik::test
