#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/EnrollLog.h"

namespace tarvik {

// The import log list: lines of text, each with the log record it came from. The list owns the
// records, so they are released with whoever holds the list.
class TLogStrings {
public:
    struct Line {
        std::string Text;
        std::unique_ptr<TEnrollLog> Log;
    };

    void Add(std::string text, std::unique_ptr<TEnrollLog> log) { FLines.push_back({std::move(text), std::move(log)}); }
    std::size_t Count() const { return FLines.size(); }
    const Line& operator[](std::size_t index) const { return FLines[index]; }
    const Line& Last() const { return FLines.back(); }
    void Clear() { FLines.clear(); }

private:
    std::vector<Line> FLines;
};

} // namespace tarvik
