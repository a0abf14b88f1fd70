/*
 * Splits a request target into its percent-decoded path and its query parameters. ParseTarget runs
 * Decoded on the path with '+' kept as it is, and on each query name and value with '+' read as a
 * space. One broken escape anywhere rejects the whole target.
 */
#include "push/PushQuery.h"

namespace tarvik::push {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> Decoded(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // An escape needs two more characters: "%4" at the end gives nothing, while "%41"
            // gives 'A'.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

std::string_view RequestTarget::Param(std::string_view name) const
{
    const auto it = Params.find(name);
    // The view points into the map's string, so it is valid only while this RequestTarget lives; a
    // missing name gives an empty view.
    return it == Params.end() ? std::string_view{} : std::string_view{it->second};
}

std::optional<RequestTarget> ParseTarget(std::string_view target)
{
    // Only a path from the root is accepted, so "*" or a full URL gives nothing.
    if (target.empty() || target.front() != '/')
        return std::nullopt;
    const std::size_t mark = target.find('?');
    RequestTarget result;
    auto path = Decoded(target.substr(0, mark), false);
    if (!path)
        return std::nullopt;
    result.Path = std::move(*path);
    if (mark == std::string_view::npos)
        return result;

    std::string_view query = target.substr(mark + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        // Empty pairs, as in "a=1&&b=2" or after a trailing '&', are skipped. A name without '='
        // gets an empty value, which Param cannot tell apart from a missing name.
        if (pair.empty())
            continue;
        const std::size_t eq = pair.find('=');
        auto name = Decoded(pair.substr(0, eq), true);
        auto value = eq == std::string_view::npos ? std::optional<std::string>{""} : Decoded(pair.substr(eq + 1), true);
        if (!name || !value)
            return std::nullopt;
        result.Params.emplace(std::move(*name), std::move(*value));
    }
    return result;
}

} // namespace tarvik::push
