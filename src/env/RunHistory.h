#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The history of the service's import runs, "RunHistory.txt" in the program folder: one line per
// device per run, which the window's status and `tarvik-service status` show. The service's runs
// append to it (one run at a time: they hold the run lock); readers take the whole file.
namespace tarvik {

inline constexpr const char* kRunHistoryFileName = "RunHistory.txt";
// The file keeps at most this many lines; the append that would pass it drops the oldest down to
// kRunHistoryKeptLines first, so that the file is rewritten once in a thousand lines, not at
// every run. Some hundred kilobytes: years of daily runs of a few devices.
inline constexpr std::size_t kRunHistoryMaxLines = 5000;
inline constexpr std::size_t kRunHistoryKeptLines = 4000;
// An error text longer than this is cut (at a character's start), so that a line stays short.
inline constexpr std::size_t kRunHistoryErrorBytes = 300;

// What started a run.
inline constexpr const char* kTriggerAutomatic = "automatic"; // the daily automatic import
inline constexpr const char* kTriggerByHand = "import-now";   // `tarvik-service import-now`

// How a device ended in a run.
enum class TRunResult { Imported, TooFewRecords, NothingNew, NotConnected, Failed, NotStarted };

struct TRunHistoryEntry {
    std::string Time;    // when the run began, local "YYYY-MM-DD HH:MM:SS"; the same on every line of a run
    std::string Trigger; // kTriggerAutomatic or kTriggerByHand
    std::string Device;  // the device's name
    TRunResult Result = TRunResult::Failed;
    int64_t Records = 0; // the records the terminal or the spool held
    std::string File;    // the operation file written, if any
    int64_t Held = 0;    // records held back in the device's held-records file
    std::string Error;   // why it failed, if it did

    // Imported, or fewer records than an import takes: nothing is wrong with the device.
    bool Succeeded() const
    {
        return Result == TRunResult::Imported || Result == TRunResult::TooFewRecords || Result == TRunResult::NothingNew;
    }
    bool operator==(const TRunHistoryEntry&) const = default;
};

std::filesystem::path RunHistoryFilePath();

// The result's word in the file: "imported", "too-few-records", "nothing-new", "not-connected",
// "failed", "not-started".
std::string_view RunResultWord(TRunResult result);

// Appends the lines of one run and flushes them to disk before it returns (a line is TAB-separated:
// time, trigger, device, result, records, file, held, error; texts escaped as in LogLine.h).
// Throws sys::ESystemError when the file cannot be written.
void AppendRunHistory(const std::vector<TRunHistoryEntry>& run);

// Every line of the file, oldest first; a missing file has none, and a line that is not an entry
// (cut short by a crash) is passed over. Throws sys::ESystemError when the file cannot be read.
std::vector<TRunHistoryEntry> ReadRunHistory();

// The lines of the newest run that `trigger` started, in their order; none when there was none.
// The lines of a run share its time, and name each device once.
std::vector<TRunHistoryEntry> LastRun(const std::vector<TRunHistoryEntry>& history, std::string_view trigger);

} // namespace tarvik
