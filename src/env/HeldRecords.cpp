#include "env/HeldRecords.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "env/ProgramFolder.h"
#include "sys/Clock.h"
#include "sys/DurableFile.h"
#include "sys/PathText.h"
#include "sys/SystemError.h"

namespace tarvik {

namespace {

std::string HeldFolderPath()
{
    return ProgramFolderPath() + "Held";
}

void AppendEscaped(std::string& out, const std::string& value)
{
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
}

std::string LocalNow()
{
    const std::tm parts = sys::LocalTime(std::time(nullptr));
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
