#include "env/HeldRecords.h"

#include <ctime>

#include "env/ProgramFolder.h"
#include "env/TextLines.h"
#include "sys/DurableFile.h"

namespace tarvik {

namespace {

constexpr const char* kHeldFolderName = "Held";

std::string HeldFolderPath()
{
    return ProgramFolderPath() + kHeldFolderName;
}

std::string LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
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
    const std::string when = LocalNow();
    std::string text;
    for (const THeldRecord& record : records) {
        text += when;
        text += "\tReason=";
        AppendEscaped(text, record.Reason);
        for (const auto& [name, value] : record.Fields) {
            text += '\t';
            text += name;
            text += '=';
            AppendEscaped(text, value);
        }
        text += '\n';
    }

    MakeProgramSubFolder(kHeldFolderName);
    sys::File file = sys::OpenDurably(HeldRecordsFilePath(deviceId), sys::kSharedFile);
    sys::AppendDurably(file, text);
}

} // namespace tarvik
