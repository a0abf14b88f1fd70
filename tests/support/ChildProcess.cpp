/*
 * Splits the child's captured standard output and error into lines. Each stream keeps its own
 * position past what was already given out, and more is read only when no whole line is buffered.
 */
#include "ChildProcess.h"

namespace tarvik::test {

std::optional<std::string> ChildProcess::NextLine(const std::string& text, std::size_t& seen)
{
    const std::size_t end = text.find('\n', seen);
    if (end == std::string::npos)
        return std::nullopt;
    // Text after the last newline stays unread, so a line is given only once it ends.
    std::string line = text.substr(seen, end - seen);
    seen = end + 1;
    return line;
}

std::optional<std::string> ChildProcess::ReadLine(Duration bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (auto line = NextLine(FOutput, FOutputSeen))
            return line;
        // A closed output ends the wait even while standard error is still open.
        if (!OutputOpen() || !ReadSome(deadline))
            return std::nullopt;
    }
}

bool ChildProcess::WaitForErrorLine(const std::function<bool(const std::string&)>& match, Duration bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        while (const auto line = NextLine(FErrors, FErrorsSeen)) {
            if (match(*line))
                return true;
        }
        // No check of an open stream here: ReadSome keeps reading until both streams end or the
        // deadline passes.
        if (!ReadSome(deadline))
            return false;
    }
}

} // namespace tarvik::test
