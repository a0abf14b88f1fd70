/*
 * Matches the names gathered so far in order, and waits for and reads new ones only when all of
 * them were tried.
 */
#include "FolderEvents.h"

namespace tarvik::test {

bool FolderEvents::WaitFor(const std::function<bool(const std::string&)>& match, std::chrono::milliseconds bound)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + bound;
    // `at` starts at 0 on each call, so names that came before the call also match.
    for (std::size_t at = 0;; ++at) {
        while (at >= FNames.size()) {
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
            if (left.count() <= 0)
                return false;
            AwaitChange(left);
            ReadNames();
        }
        if (match(FNames[at]))
            return true;
    }
}

const std::vector<std::string>& FolderEvents::Names()
{
    ReadNames();
    return FNames;
}

} // namespace tarvik::test
