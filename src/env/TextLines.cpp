#include "env/TextLines.h"

#include <algorithm>
#include <cstring>

namespace tarvik {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t npos = std::string_view::npos;

// Finds one byte again and again, forward only. A search for each of the two line break bytes
// with memchr is far faster on long lines than one search for either.
class ByteFinder {
public:
    ByteFinder(std::string_view text, char c) : FText(text), FChar(c) {}

    // The first position of the byte at or after `from` (at most the text's size), or npos.
    std::size_t From(std::size_t from)
    {
        if (FKnown && (FNext == npos || FNext >= from))
            return FNext;
        const void* found = std::memchr(FText.data() + from, FChar, FText.size() - from);
        FNext = found ? static_cast<std::size_t>(static_cast<const char*>(found) - FText.data()) : npos;
        FKnown = true;
        return FNext;
    }

private:
    std::string_view FText;
    char FChar;
    std::size_t FNext = npos;
    bool FKnown = false;
};

// Calls `line` for each line of the text, without its break.
template <typename OnLine> void ForEachLine(std::string_view text, OnLine line)
{
    ByteFinder cr(text, '\r');
    ByteFinder lf(text, '\n');
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(cr.From(start), lf.From(start));
        if (end == npos) {
            line(text.substr(start));
            return;
        }
        line(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
}

enum class LineForm { CrLf, CrLfButLast, Other };

// Whether every line of the text already ends in CR LF (or all but the last, which has no break),
// and nothing else breaks a line.
LineForm FormOf(std::string_view text)
{
    ByteFinder cr(text, '\r');
    ByteFinder lf(text, '\n');
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t c = cr.From(from);
        const std::size_t l = lf.From(from);
        if (c == npos && l == npos)
            return LineForm::CrLfButLast;
        if (c == npos || l != c + 1)
            return LineForm::Other;
        from = c + 2;
    }
    return LineForm::CrLf;
}

} // namespace

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::vector<std::string_view> LineViews(std::string_view text)
{
    std::vector<std::string_view> lines;
    ForEachLine(text, [&](std::string_view line) { lines.push_back(line); });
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

std::string WithCrLfLines(std::string text)
{
    switch (FormOf(text)) {
    case LineForm::CrLf:
        return text;
    case LineForm::CrLfButLast:
        text.append(kCrLf);
        return text; // moved out; returning append's reference would copy the whole text
    case LineForm::Other:
        break;
    }
    std::string result;
    result.reserve(text.size() + kCrLf.size());
    ForEachLine(text, [&](std::string_view line) { result.append(line).append(kCrLf); });
    return result;
}

} // namespace tarvik
