#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarvik {

// A settings file that could not be written: "Unable to write to <file>"; it also names the file
// and the system's reason apart, for a message in the user's language.
class EIniFileException : public std::runtime_error {
public:
    EIniFileException(const std::string& fileName, std::error_code error, const std::string& reason)
        : std::runtime_error("Unable to write to " + fileName), FFileName(fileName), FError(error), FReason(reason)
    {
    }

    const std::string& FileName() const { return FFileName; }
    // The system's error, when the system refused.
    std::error_code Error() const { return FError; }
    const std::string& Reason() const { return FReason; }

private:
    std::string FFileName;
    std::error_code FError;
    std::string FReason;
};

// The text of an INI file, read and changed line by line so that other sections, keys, comments
// and blank lines survive a change. Section and key names are matched without regard to case;
// the first of several equal names counts. Values are read without the blanks around them and
// without one pair of enclosing quotes.
class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(std::string_view text);

    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // Replaces the value of an existing key (which keeps its spelling) or adds the key at the end
    // of its section, adding the section at the end when it is missing.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    std::string Text() const;

private:
    std::optional<std::size_t> FindSection(std::string_view section) const;
    // The line index of the key inside the section that starts at `header`.
    std::optional<std::size_t> FindKey(std::size_t header, std::string_view key) const;

    std::vector<std::string> FLines;
    bool FHasBom = false;
    std::string FEol = "\n";
};

// The reading rules of the settings file, each giving `fallback` for a missing or malformed value.
// Texts are cut to 2,047 characters; integers are decimal or "0x" hexadecimal; Booleans are
// integers, any value but 0 being true.
std::string IniString(const std::optional<std::string>& value, const std::string& fallback);
int32_t IniInteger(const std::optional<std::string>& value, int32_t fallback);
bool IniBool(const std::optional<std::string>& value, bool fallback);

// The file as it is now; an empty document when it is missing or unreadable.
IniDocument ReadIniFile(const std::string& fileName);

// Changes the file under an advisory lock that every writer takes: reads it afresh, lets `change`
// edit it, and replaces it atomically. Throws EIniFileException when the file cannot be written;
// the file is then as it was.
void UpdateIniFile(const std::string& fileName, const std::function<void(IniDocument&)>& change);

} // namespace tarvik
