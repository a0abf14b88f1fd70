/*
 * Reads and edits settings files of sections and keys without losing their other lines.
 * IniDocument keeps the text as lines and remembers a UTF-8 byte-order mark and the line ending.
 * Value and SetValue find a section header, then a key before the next header. IniString,
 * IniInteger and IniBool turn a value that was read into a setting, with a fallback. UpdateIniFile
 * takes the lock file, reads the file again, applies the change and writes the whole text back.
 */
#include "env/IniFile.h"

#include <chrono>

#include "env/TextLines.h"
#include "sys/DurableFile.h"
#include "sys/FileLock.h"
#include "sys/PathText.h"
#include "sys/SystemError.h"

namespace tarvik {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// The private-profile buffer holds 2,048 characters with the terminating zero.
constexpr std::size_t kMaxValueChars = 2047;
constexpr sys::Permissions kIniFileMode = sys::kSharedFile;
// A writer that holds the lock longer than this has hung; the write then fails.
constexpr auto kLockWait = std::chrono::seconds(5);

std::string_view Trim(std::string_view text)
{
    // Blanks are spaces, tabs and carriage returns; a text made only of blanks becomes empty.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters are folded, so names with other letters must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The name of a section header line ("[Public]"), if the line is one.
std::optional<std::string_view> SectionName(std::string_view line)
{
    line = Trim(line);
    // Text after the closing bracket is ignored, so "[ Public ] x" names Public.
    if (line.size() < 2 || line.front() != '[')
        return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view line)
{
    const auto trimmed = Trim(line);
    // Blank lines and lines starting with ';' are never keys, even when they hold an '='.
    if (trimmed.empty() || trimmed.front() == ';')
        return std::nullopt;
    const auto equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    // Only the first '=' splits, so "a=b=c" is key a with value b=c.
    return KeyLine{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
}

// A value is one line: line breaks inside it would start new keys.
std::string OneLine(std::string_view value)
{
    std::string line(value);
    for (char& c : line) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return line;
}

// Cuts a UTF-8 text after `limit` UTF-16 code units, never inside a character.
std::string CutToUtf16Units(const std::string& text, std::size_t limit)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The byte length comes from the lead byte alone; a stray continuation byte counts as one
        // unit.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A four-byte character takes two UTF-16 units, a surrogate pair.
        const std::size_t width = length == 4 ? 2 : 1;
        // With a limit of 3, "ab" uses 2 units; a four-byte character after it would make 4, so
        // the text is cut to "ab".
        if (units + width > limit)
            return text.substr(0, i);
        units += width;
        i += length;
    }
    return text;
}

} // namespace

IniDocument::IniDocument(std::string_view text)
{
    // The mark is remembered so that Text writes it back.
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        FHasBom = true;
        text.remove_prefix(kUtf8Bom.size());
    }
    // The ending of the first line decides the ending of every line written back.
    if (const auto lf = text.find('\n'); lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r')
        FEol = "\r\n";
    for (const std::string_view line : LineViews(text))
        FLines.emplace_back(line);
}

std::optional<std::size_t> IniDocument::FindSection(std::string_view section) const
{
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const auto name = SectionName(FLines[i]);
        if (name && EqualNoCase(*name, section))
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> IniDocument::FindKey(std::size_t header, std::string_view key) const
{
    // The search ends at the next section header, so a key of a later section is not found.
    for (std::size_t i = header + 1; i < FLines.size() && !SectionName(FLines[i]); ++i) {
        const auto line = ParseKeyLine(FLines[i]);
        if (line && EqualNoCase(line->key, key))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const
{
    const auto header = FindSection(section);
    if (!header)
        return std::nullopt;
    const auto index = FindKey(*header, key);
    if (!index)
        return std::nullopt;
    std::string_view value = ParseKeyLine(FLines[*index])->value;
    // One pair of matching quotes is removed: 'x' reads as x, while "x' stays as written.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

void IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value)
{
    const auto header = FindSection(section);
    if (!header) {
        // A blank line separates the new section from a last line that has text.
        if (!FLines.empty() && !Trim(FLines.back()).empty())
            FLines.emplace_back();
        FLines.push_back("[" + std::string(section) + "]");
        FLines.push_back(std::string(key) + "=" + OneLine(value));
        return;
    }
    if (const auto index = FindKey(*header, key)) {
        FLines[*index] = std::string(ParseKeyLine(FLines[*index])->key) + "=" + OneLine(value);
        return;
    }
    // After the section's last line that is not blank.
    std::size_t end = *header + 1;
    while (end < FLines.size() && !SectionName(FLines[end]))
        ++end;
    // Stepping back over blank lines puts the new key right after the section's last entry and
    // leaves the blank gap before the next section.
    while (end > *header + 1 && Trim(FLines[end - 1]).empty())
        --end;
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(end), std::string(key) + "=" + OneLine(value));
}

std::string IniDocument::Text() const
{
    std::string text = FHasBom ? std::string(kUtf8Bom) : std::string();
    for (const auto& line : FLines)
        text.append(line).append(FEol);
    return text;
}

std::string IniString(const std::optional<std::string>& value, const std::string& fallback)
{
    return value ? CutToUtf16Units(*value, kMaxValueChars) : fallback;
}

int32_t IniInteger(const std::optional<std::string>& value, int32_t fallback)
{
    if (!value)
        return fallback;
    std::string_view text = *value;
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    // The size test needs a digit after "0x"; "0x" alone stays decimal and fails on the x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex)
        text.remove_prefix(2);
    if (text.empty())
        return fallback;
    // A minus sign allows one more: "-2147483648" fits, while "2147483648" gives the fallback.
    const int64_t limit = hex ? 0xFFFFFFFFLL : (negative ? 0x80000000LL : 0x7FFFFFFFLL);
    int64_t number = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return fallback;
        number = number * (hex ? 16 : 10) + digit;
        if (number > limit)
            return fallback;
    }
    // Hexadecimal texts are the 32 bits of the number ("0xFFFFFFFF" is -1).
    const auto bits = static_cast<uint32_t>(negative ? -number : number);
    // Both "0xFFFFFFFF" and "-0x1" give the bits 0xFFFFFFFF, which read as -1.
    return static_cast<int32_t>(bits);
}

bool IniBool(const std::optional<std::string>& value, bool fallback)
{
    // The fallback goes through IniInteger as 1 or 0, so a malformed value gives the fallback
    // itself.
    return IniInteger(value, fallback ? 1 : 0) != 0;
}

IniDocument ReadIniFile(const std::string& fileName)
{
    try {
        return IniDocument(sys::ReadWholeFile(sys::PathOf(fileName)));
    } catch (const sys::ESystemError&) {
        // A missing or unreadable file reads as empty, so an update then starts from no lines.
        return {};
    }
}

void UpdateIniFile(const std::string& fileName, const std::function<void(IniDocument&)>& change)
{
    try {
        // Every process that writes the file takes the lock of "<file>.lock" first.
        const auto lock = sys::FileLock::TakeWithin(sys::PathOf(fileName + ".lock"), sys::FileLock::Kind::Exclusive, kLockWait);
        if (!lock)
            throw EIniFileException(fileName, std::make_error_code(std::errc::device_or_resource_busy),
                                    "another program holds the file's lock");
        // The file is read only once the lock is held, so a change that another writer made
        // meanwhile is kept.
        IniDocument document = ReadIniFile(fileName);
        change(document);
        // The file is written only after change returns; if change throws, the file is left alone.
        sys::WriteDurably(sys::PathOf(fileName), document.Text(), kIniFileMode);
    } catch (const sys::ESystemError& error) {
        // A system failure of the lock or the write reaches the caller as EIniFileException, with
        // the system's code and reason.
        throw EIniFileException(fileName, error.code(), error.Reason());
    }
}

} // namespace tarvik
