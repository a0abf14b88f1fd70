#include "env/HeldRecords.h"

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "env/LogLine.h"
#include "env/ProgramFolder.h"
#include "sys/DurableFile.h"
#include "sys/PathText.h"
#include "sys/SystemError.h"

namespace tarvik {

namespace {

std::string HeldFolderPath()
{
    return ProgramFolderPath() + "Held";
}

} // namespace

std::string HeldRecordsFilePath(int32_t deviceId)
{
    return HeldFolderPath() + "/D" + std::to_string(deviceId) + ".held";
}

void AppendHeldRecords(int32_t deviceId, const std::vector<THeldRecord>& records)
{
    if (records.empty())
        return;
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

    const std::string folder = HeldFolderPath();
    std::error_code missing;
    if (!std::filesystem::exists(sys::PathOf(folder), missing)) {
        if (!CreateDirectoryForEveryone(folder) && errno != EEXIST)
            throw sys::ESystemError(errno, "Cannot create folder", folder);
        sys::FlushFolder(ProgramFolderPath());
    }
    sys::File file = sys::OpenDurably(HeldRecordsFilePath(deviceId), sys::kSharedFile);
    sys::AppendDurably(file, text);
}

} // namespace tarvik
