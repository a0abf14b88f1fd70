/*
 * Writes and reads each device's held-records file. AppendHeldRecords builds the lines of a whole
 * batch in memory and appends them durably in one call. ReadHeldRecords splits each line back at
 * its TABs into the time, the reason and the fields.
 */
#include "env/HeldRecords.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>

#include "env/LogLine.h"
#include "env/ProgramFolder.h"
#include "env/TextLines.h"
#include "sys/DurableFile.h"
#include "sys/File.h"

namespace tarvik {

namespace {

constexpr const char* kHeldFolderName = "Held";

} // namespace

std::filesystem::path HeldRecordsFilePath(int32_t deviceId)
{
    return InProgramFolder({kHeldFolderName, "D" + std::to_string(deviceId) + ".held"});
}

void AppendHeldRecords(int32_t deviceId, const std::vector<THeldRecord>& records)
{
    if (records.empty())
        return;
    // One time stamp serves the whole batch, so every line of a call shows the same moment.
    const std::string when = LocalTimeStamp(std::time(nullptr));
    std::string text;
    for (const THeldRecord& record : records) {
        text += when;
        text += "\tReason=";
        AppendLineEscaped(text, record.Reason);
        for (const auto& [name, value] : record.Fields) {
            text += '\t';
            text += name;
            text += '=';
            AppendLineEscaped(text, value);
        }
        text += '\n';
    }

    // The folder must exist before the file can be opened in it.
    MakeProgramSubFolder(kHeldFolderName);
    sys::File file = sys::OpenDurably(HeldRecordsFilePath(deviceId), sys::kSharedFile);
    sys::AppendDurably(file, text);
}

std::vector<THeldLine> ReadHeldRecords(int32_t deviceId)
{
    const std::optional<sys::File> file = sys::File::OpenIfPresent(HeldRecordsFilePath(deviceId), sys::OpenMode::Read);
    // No file means nothing was ever held for the device.
    if (!file)
        return {};
    const std::string text = file->ReadFrom(0);
    std::vector<THeldLine> lines;
    for (std::string_view line : LineViews(text)) {
        if (line.empty())
            continue;
        THeldLine held;
        bool first = true;
        while (true) {
            const std::size_t tab = line.find('\t');
            const std::string_view field = line.substr(0, tab);
            if (first) {
                // The first field is the time stamp, taken as written, without unescaping.
                held.When = field;
                first = false;
            } else {
                const std::size_t equals = field.find('=');
                std::string name(field.substr(0, equals));
                std::string value =
                    equals == std::string_view::npos ? std::string() : UnescapeLine(field.substr(equals + 1));
                // A Reason field counts as the reason only when it comes before any other field; a
                // later field of that name, such as a terminal field called Reason, stays among
                // the fields.
                if (name == "Reason" && held.Record.Reason.empty() && held.Record.Fields.empty())
                    held.Record.Reason = std::move(value);
                else
                    held.Record.Fields.emplace_back(std::move(name), std::move(value));
            }
            if (tab == std::string_view::npos)
                break;
            line.remove_prefix(tab + 1);
        }
        lines.push_back(std::move(held));
    }
    return lines;
}

} // namespace tarvik
