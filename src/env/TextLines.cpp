#include "env/TextLines.h"

#include <cstring>

namespace tarvik {
namespace {

constexpr std::string_view kCrLf = "\r\n";

// Calls `line` for each line of the text, without its break.
template <typename OnLine> void ForEachLine(std::string_view text, OnLine line)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(kCrLf, start);
        if (end == std::string_view::npos) {
            line(text.substr(start));
            return;
        }
        line(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

} // namespace

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + kCrLf.size();
    std::string text;
    text.reserve(size);
    for (const auto& line : lines)
        text.append(line).append(kCrLf);
    return text;
}

std::string WithCrLfLines(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + kCrLf.size());
    ForEachLine(text, [&](std::string_view line) { result.append(line).append(kCrLf); });
    return result;
}

} // namespace tarvik
