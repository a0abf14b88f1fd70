#include "history/OperationSummary.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>

#include "core/EnrollOperation.h"
#include "env/CodePage.h"
#include "env/PackedFile.h"
#include "history/OperationRecords.h"
#include "sys/PathText.h"

namespace tarvik {

namespace {

// Finds where the document's top-level member "Data" begins, a piece of text at a time. Only
// ASCII bytes steer it, so the code page's and UTF-8's other bytes pass through inside strings.
class DataMemberFinder {
public:
    // Takes the next bytes; true once the member's name has been found (see Header).
    bool Take(std::string_view bytes)
    {
        for (const char c : bytes) {
            const std::size_t at = FText.size();
            FText += c;
            if (Step(c, at))
                return true;
        }
        return false;
    }
    // The document up to the member, closed with an empty "Data", or empty text when not found.
    std::string Header() const { return FFound ? FText.substr(0, FKeyStart) + "\"Data\":[]}" : std::string(); }
    const std::string& Text() const { return FText; }
    bool Found() const { return FFound; }

private:
    bool Step(char c, std::size_t at)
    {
        if (FInString) {
            if (FEscaped)
                FEscaped = false;
            else if (c == '\\')
                FEscaped = true;
            else if (c == '"') {
                FInString = false;
                FCandidate = FDepth == 1 && FText.compare(FStringStart + 1, at - FStringStart - 1, "Data") == 0;
            }
            return false;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            return false;
        if (FCandidate && c == ':') {
            FFound = true;
            FKeyStart = FStringStart;
            return true;
        }
        FCandidate = false;
        if (c == '"') {
            FInString = true;
            FStringStart = at;
        } else if (c == '{' || c == '[') {
            ++FDepth;
        } else if (c == '}' || c == ']') {
            --FDepth;
        }
        return false;
    }

    std::string FText;
    bool FInString = false;
    bool FEscaped = false;
    bool FCandidate = false;
    bool FFound = false;
    int FDepth = 0;
    std::size_t FStringStart = 0;
    std::size_t FKeyStart = 0;
};

// Text that is not a byte-order mark's UTF-16 decodes on its own, whatever follows it.
bool ScansAsBytes(std::string_view start)
{
    const TextEncoding encoding = DetectEncoding(start);
    return encoding == TextEncoding::CodePage || encoding == TextEncoding::Utf8;
}

} // namespace

TOperationSummary ReadOperationSummary(const std::string& path)
{
    TOperationSummary summary;
    summary.FileName = sys::Utf8(sys::PathOf(path).filename());
    DataMemberFinder finder;
    bool whole = false; // UTF-16 text: read to its end and decoded at once
    std::string all;
    const std::string error = ReadPackedFileStart(path, [&](std::string_view bytes) {
        if (all.empty() && finder.Text().empty() && bytes.size() >= 2 && !ScansAsBytes(bytes))
            whole = true;
        if (whole) {
            all += bytes;
            return true;
        }
        return !finder.Take(bytes);
    });
    if (!error.empty()) {
        summary.Error = error;
        return summary;
    }
    std::string header = whole ? DecodeText(std::move(all)) : DecodeText(finder.Header());
    TEnrollOperation op(0);
    if (header.empty() || !op.FromJSonStr(header)) {
        // A document in UTF-16 is read whole; any other without its "Data" is not an operation.
        summary.Error = "not an operation document";
        return summary;
    }
    summary.DeviceId = op.DeviceID;
    summary.DeviceName = op.DeviceName;
    summary.OperId = op.OperId;
    summary.OperDate = op.OperDate;
    summary.OperTime = op.OperTime;
    summary.Records = op.OperTotalEnrolls;
    summary.FirstMoveDate = op.OperFirstMoveDate;
    summary.FirstMoveTime = op.OperFirstMoveTime;
    summary.LastMoveDate = op.OperLastMoveDate;
    summary.LastMoveTime = op.OperLastMoveTime;
    if (op.OperTotalEnrolls == 0) {
        summary.DaysKnown = true;
    } else if (op.OperFirstMoveDate == op.OperLastMoveDate && op.OperFirstMoveDate != 0) {
        summary.Days = {{static_cast<int32_t>(std::floor(op.OperFirstMoveDate)), op.OperTotalEnrolls}};
        summary.DaysKnown = true;
    }
    return summary;
}

std::string CountOperationDays(const std::string& path, std::vector<std::pair<int32_t, int32_t>>& days)
{
    static constexpr std::string_view kMoveDate = "\"MoveDate\":";
    DataMemberFinder finder;
    std::map<int32_t, int32_t> counts;
    std::string pending; // the end of the last piece, where a member may have been cut off
    bool whole = false;
    const auto count = [&](std::string_view piece) {
        pending += piece;
        std::size_t from = 0;
        while (true) {
            const std::size_t at = pending.find(kMoveDate, from);
            if (at == std::string::npos) {
                from = pending.size() > kMoveDate.size() ? pending.size() - kMoveDate.size() : 0;
                break;
            }
            const char* begin = pending.data() + at + kMoveDate.size();
            const char* end = pending.data() + pending.size();
            double date = 0;
            const auto [stop, error] = std::from_chars(begin, end, date);
            if (stop == end) { // the number may go on in the next piece
                from = at;
                break;
            }
            if (error == std::errc() && date >= 0 && date < INT32_MAX)
                ++counts[static_cast<int32_t>(std::floor(date))];
            from = static_cast<std::size_t>(stop - pending.data());
        }
        pending.erase(0, from);
    };
    const std::string error = ReadPackedFileStart(path, [&](std::string_view bytes) {
        if (!finder.Found() && finder.Text().empty() && bytes.size() >= 2 && !ScansAsBytes(bytes))
            whole = true;
        if (whole)
            return false;
        if (finder.Found()) {
            count(bytes);
            return true;
        }
        // The piece in which the member begins is counted from there on.
        const std::size_t before = finder.Text().size();
        if (finder.Take(bytes))
            count(bytes.substr(finder.Text().size() - before));
        return true;
    });
    if (whole) {
        // A UTF-16 document: read as a whole.
        TOperationRecords records;
        if (std::string failure = ReadOperationRecords(path, records); !failure.empty())
            return failure;
        for (const TEnrollMovement& move : records.Moves)
            ++counts[static_cast<int32_t>(std::floor(move.MoveDate))];
    } else if (!error.empty()) {
        return error;
    } else if (!finder.Found()) {
        return "not an operation document";
    }
    days.assign(counts.begin(), counts.end());
    return {};
}

} // namespace tarvik
