#include "env/HeldRecords.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "env/ProgramFolder.h"
#include "sys/DurableFile.h"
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

    const std::string folder = HeldFolderPath();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        if (!CreateDirectoryForEveryone(folder) && errno != EEXIST)
            throw sys::ESystemError(errno, "Cannot create folder", folder);
        sys::FlushFolder(ProgramFolderPath());
    }
    sys::File file = sys::OpenDurably(HeldRecordsFilePath(deviceId), sys::kSharedFile);
    sys::AppendDurably(file, text);
}

} // namespace tarvik
