/*
 * Writes and reads the run history file, one TAB-separated line per device per run.
 * AppendRunHistory turns each entry into a line through EntryLine. It then either appends the
 * lines durably or, when the file would pass its line limit, rewrites the file with only its
 * newest lines followed by the new ones. ReadRunHistory splits the file with SplitLines and keeps
 * only the lines ParseEntry accepts, and LastRun picks out of that list the entries of one
 * trigger's newest run. kResults and RunResultWord map results to their words and back.
 */
#include "env/RunHistory.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

#include "env/LogLine.h"
#include "env/ProgramFolder.h"
#include "env/TextLines.h"
#include "sys/DurableFile.h"

namespace tarvik {

namespace {

// The results that ParseEntry tries, matching each one's word against the file's field; a result
// left out here could be written but never read back.
constexpr std::array<TRunResult, 6> kResults = {TRunResult::Imported,     TRunResult::TooFewRecords,
                                                TRunResult::NothingNew,   TRunResult::NotConnected,
                                                TRunResult::Failed,       TRunResult::NotStarted};
// The number of fields EntryLine writes; ParseEntry rejects a line with any other count.
constexpr std::size_t kFields = 8;

// `text` cut to at most `bytes`, never inside a UTF-8 character.
std::string_view CutText(std::string_view text, std::size_t bytes)
{
    // Text that fits is returned whole, which also keeps text[bytes] below inside the text.
    if (text.size() <= bytes)
        return text;
    // Steps back while the byte at the cut is a UTF-8 continuation byte (10xxxxxx); e.g. "aé" (61
    // C3 A9) cut to 2 bytes: text[2] is A9, so bytes becomes 1, text[1] is C3, a lead byte, and
    // "a" is returned.
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return text.substr(0, bytes);
}

std::string EntryLine(const TRunHistoryEntry& entry)
{
    std::string line;
    // Fields are joined by single tabs, with none before the first; each value goes through
    // AppendLineEscaped, which ParseEntry undoes with UnescapeLine.
    const auto field = [&line](std::string_view value) {
        if (!line.empty())
            line += '\t';
        AppendLineEscaped(line, value);
    };
    field(entry.Time);
    field(entry.Trigger);
    field(entry.Device);
    field(RunResultWord(entry.Result));
    field(std::to_string(entry.Records));
    field(entry.File);
    field(std::to_string(entry.Held));
    // Only the error text is cut; every other field is written whole.
    field(CutText(entry.Error, kRunHistoryErrorBytes));
    line += '\n';
    return line;
}

bool ParseCount(const std::string& text, int64_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must take up the whole field: "12x", an empty field or a value out of int64_t's
    // range fails, so a damaged count rejects the line instead of being read in part.
    return error == std::errc() && end == text.data() + text.size();
}

std::optional<TRunHistoryEntry> ParseEntry(std::string_view line)
{
    std::vector<std::string> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        // When no tab is left, tab - start wraps to a huge length and substr takes the rest of the
        // line, so the last field is kept; an empty line yields one empty field and is rejected.
        fields.push_back(UnescapeLine(line.substr(start, tab - start)));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    if (fields.size() != kFields)
        return std::nullopt;
    TRunHistoryEntry entry;
    entry.Time = fields[0];
    entry.Trigger = fields[1];
    entry.Device = fields[2];
    const auto result = std::find_if(kResults.begin(), kResults.end(),
                                     [&](TRunResult r) { return RunResultWord(r) == fields[3]; });
    // The result word must be one of kResults' words and both counts whole integers; otherwise the
    // line is not an entry.
    if (result == kResults.end() || !ParseCount(fields[4], entry.Records) || !ParseCount(fields[6], entry.Held))
        return std::nullopt;
    entry.Result = *result;
    entry.File = fields[5];
    entry.Error = fields[7];
    return entry;
}

} // namespace

std::filesystem::path RunHistoryFilePath()
{
    return InProgramFolder({kRunHistoryFileName});
}

std::string_view RunResultWord(TRunResult result)
{
    switch (result) {
    case TRunResult::Imported:
        return "imported";
    case TRunResult::TooFewRecords:
        return "too-few-records";
    case TRunResult::NothingNew:
        return "nothing-new";
    case TRunResult::NotConnected:
        return "not-connected";
    case TRunResult::Failed:
        return "failed";
    case TRunResult::NotStarted:
        return "not-started";
    }
    // A value outside the enumerators (possible only through a cast) falls out of the switch and
    // is written as "failed".
    return "failed";
}

void AppendRunHistory(const std::vector<TRunHistoryEntry>& run)
{
    // An empty run leaves the file untouched, without opening it.
    if (run.empty())
        return;
    std::string added;
    for (const TRunHistoryEntry& entry : run)
        added += EntryLine(entry);

    const std::filesystem::path path = RunHistoryFilePath();
    const std::string existing = sys::ReadWholeFile(path);
    // Lines are counted by their LF bytes, so a last line cut short without a break is not
    // counted.
    const auto lines = static_cast<std::size_t>(std::count(existing.begin(), existing.end(), '\n'));
    // E.g. 4998 lines and a run of 3: 5001 > 5000, keep = 4000 - 3 = 3997, the loop drops 1001
    // lines, and the file ends with 3997 + 3 = 4000 lines.
    if (lines + run.size() > kRunHistoryMaxLines) {
        // The newest lines that leave room for the run's within the kept lines.
        const std::size_t keep = kRunHistoryKeptLines > run.size() ? kRunHistoryKeptLines - run.size() : 0;
        std::size_t from = 0;
        // Each step moves past the next LF; since dropped + keep < lines, an LF remains to be
        // found, so find never returns npos.
        for (std::size_t dropped = 0; dropped + keep < lines; ++dropped)
            from = existing.find('\n', from) + 1;
        sys::WriteDurably(path, existing.substr(from) + added, sys::kSharedFile);
        return;
    }
    // A line that a crash cut short stays a line of its own, which readers pass over.
    if (!existing.empty() && existing.back() != '\n')
        added.insert(0, 1, '\n');
    // Below the limit the new lines are only appended; the old lines are not written again.
    sys::File file = sys::OpenDurably(path, sys::kSharedFile);
    sys::AppendDurably(file, added);
}

std::vector<TRunHistoryEntry> ReadRunHistory()
{
    std::vector<TRunHistoryEntry> history;
    for (const std::string& line : SplitLines(sys::ReadWholeFile(RunHistoryFilePath()))) {
        if (auto entry = ParseEntry(line))
            history.push_back(std::move(*entry));
    }
    return history;
}

std::vector<TRunHistoryEntry> LastRun(const std::vector<TRunHistoryEntry>& history, std::string_view trigger)
{
    std::size_t end = history.size();
    // Walks back past any entries of other triggers to the newest entry of this one.
    while (end > 0 && history[end - 1].Trigger != trigger)
        --end;
    if (end == 0)
        return {};
    // Two runs may begin in one second (imports by hand): a run has each device once.
    std::size_t begin = end - 1;
    std::set<std::string> devices{history[begin].Device};
    // Extends backwards while the entry before has the same trigger and time and a device not yet
    // seen; e.g. four entries of one second naming A, B, A, B give only the last two, because the
    // second B stops the walk.
    while (begin > 0 && history[begin - 1].Trigger == trigger && history[begin - 1].Time == history[end - 1].Time &&
           devices.insert(history[begin - 1].Device).second)
        --begin;
    return {history.begin() + static_cast<std::ptrdiff_t>(begin), history.begin() + static_cast<std::ptrdiff_t>(end)};
}

} // namespace tarvik
