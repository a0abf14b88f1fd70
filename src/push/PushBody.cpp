/*
 * Parses the bodies a push terminal posts: attendance lines of tab-separated fields, and command
 * results of "name=value" pairs joined by '&'. Both walk the body line by line, skip empty lines
 * and stop at the first bad one, clearing what was read and keeping its line number and reason, so
 * a body is taken whole or not at all.
 */
#include "push/PushBody.h"

#include <charconv>

namespace tarvik::push {

namespace {

constexpr std::size_t kMaxPinLength = 32;

// Calls take(line, number) for each line (LF or CR LF), stopping at the first false.
template <typename Take> void ForEachLine(std::string_view body, Take take)
{
    std::size_t number = 0;
    while (!body.empty()) {
        const std::size_t end = body.find('\n');
        std::string_view line = body.substr(0, end);
        // With no LF left, the rest is the last line, so a body without a final newline still
        // yields it.
        body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);
        ++number;
        // Only one CR before the LF is dropped; empty lines are counted too, so ErrorLine matches
        // the line's place in the body.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!take(line, number))
            return;
    }
}

std::vector<std::string_view> Split(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t at = line.find(separator);
        // An empty line gives one empty field and "a\t\tb" gives three with an empty middle, so
        // field positions stay fixed.
        fields.push_back(line.substr(0, at));
        if (at == std::string_view::npos)
            return fields;
        line = line.substr(at + 1);
    }
}

// A small non-negative decimal; an empty field reads as 0 where `emptyIsZero`.
bool ReadNumber(std::string_view text, int32_t& value, bool emptyIsZero = false)
{
    if (text.empty()) {
        value = 0;
        return emptyIsZero;
    }
    // Nine digits stay below INT32_MAX, so from_chars cannot overflow; a minus sign parses but
    // fails the value check, and trailing text fails the end check.
    if (text.size() > 9)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value >= 0;
}

bool IsPin(std::string_view text)
{
    if (text.empty() || text.size() > kMaxPinLength)
        return false;
    // A PIN of up to 32 bytes passes unless it holds a control byte; other bytes, including ones
    // that are not UTF-8, are accepted.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

std::string CheckRecord(const std::vector<std::string_view>& f, PushRecord& r)
{
    if (f.size() < 4)
        return "too few fields";
    if (!IsPin(f[0]))
        return "bad PIN";
    if (!IsRecordTime(f[1]))
        return "bad time";
    if (!ReadNumber(f[2], r.Status))
        return "bad status";
    if (!ReadNumber(f[3], r.Verify))
        return "bad verify mode";
    // The work code is optional: a fifth field may be empty and reads as 0, and fields past the
    // fifth are ignored.
    if (f.size() > 4 && !ReadNumber(f[4], r.WorkCode, true))
        return "bad work code";
    // The PIN and time are copied only after every check has passed.
    r.Pin.assign(f[0]);
    r.Time.assign(f[1]);
    return {};
}

} // namespace

std::string ParseAttendanceLine(std::string_view line, PushRecord& record)
{
    return CheckRecord(Split(line, '\t'), record);
}

AttendanceBody ParseAttendanceBody(std::string_view body)
{
    AttendanceBody result;
    ForEachLine(body, [&](std::string_view line, std::size_t number) {
        if (line.empty())
            return true;
        PushRecord record;
        std::string error = ParseAttendanceLine(line, record);
        if (!error.empty()) {
            result.Records.clear();
            result.ErrorLine = number;
            result.Error = std::move(error);
            return false;
        }
        result.Records.push_back(std::move(record));
        return true;
    });
    return result;
}

CommandResults ParseCommandResults(std::string_view body)
{
    CommandResults result;
    ForEachLine(body, [&](std::string_view line, std::size_t number) {
        if (line.empty())
            return true;
        CommandResult command;
        bool hasId = false, hasReturn = false;
        for (const std::string_view pair : Split(line, '&')) {
            const std::size_t eq = pair.find('=');
            const std::string_view name = pair.substr(0, eq);
            const std::string_view value = eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
            if (name == "ID") {
                command.Id.assign(value);
                hasId = !value.empty();
            } else if (name == "Return") {
                // ReadNumber takes only non-negative numbers, so a leading '-' is cut off and the
                // sign put back afterwards: "Return=-1001" gives -1001, while "Return=" or
                // "Return=-" fail.
                const bool negative = !value.empty() && value.front() == '-';
                hasReturn = ReadNumber(negative ? value.substr(1) : value, command.Return);
                if (negative)
                    command.Return = -command.Return;
            } else if (name == "CMD") {
                command.Command.assign(value);
            }
        }
        // A name repeated on a line keeps its last value; unknown names are skipped. A line
        // lacking a non-empty ID or a valid Return ends the parse, as "no ID" when the ID is
        // missing and "bad Return" otherwise.
        if (!hasId || !hasReturn) {
            result.Results.clear();
            result.ErrorLine = number;
            result.Error = hasId ? "bad Return" : "no ID";
            return false;
        }
        result.Results.push_back(std::move(command));
        return true;
    });
    return result;
}

} // namespace tarvik::push
