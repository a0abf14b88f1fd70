#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::push {

// A request target split into its path and its query parameters (percent-decoded, '+' as a
// space). Parameter names are kept as written; a name given twice keeps its first value.
struct RequestTarget {
    std::string Path;
    std::map<std::string, std::string, std::less<>> Params;

    std::string_view Param(std::string_view name) const;
};

// Nothing for a target that is not a path, or whose percent escapes are broken.
std::optional<RequestTarget> ParseTarget(std::string_view target);

} // namespace tarvik::push
