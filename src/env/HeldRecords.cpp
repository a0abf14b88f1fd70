#include "env/HeldRecords.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "env/ProgramFolder.h"
#include "sys/DurableFile.h"
#include "sys/File.h"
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

std::string Unescaped(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (value[i] == '\\' && i + 3 < value.size() && value[i + 1] == 'x' &&
                   std::isxdigit(static_cast<unsigned char>(value[i + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(value[i + 3]))) {
            out += static_cast<char>(std::stoi(std::string(value.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            out += value[i];
        }
    }
    return out;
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

std::vector<THeldLine> ReadHeldRecords(int32_t deviceId)
{
    const std::string path = HeldRecordsFilePath(deviceId);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT)
        return {};
    const std::string text = sys::File::Open(path, sys::OpenMode::Read).ReadFrom(0);
    std::vector<THeldLine> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty())
            continue;
        THeldLine held;
        bool first = true;
        while (true) {
            const std::size_t tab = line.find('\t');
            const std::string_view field = line.substr(0, tab);
            if (first) {
                held.When = field;
                first = false;
            } else {
                const std::size_t equals = field.find('=');
                std::string name(field.substr(0, equals));
                std::string value =
                    equals == std::string_view::npos ? std::string() : Unescaped(field.substr(equals + 1));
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
