#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tarvik::daemon {

// The lines of several devices imported at once, written so that one device's lines never mix
// with another's: one device at a time writes as its lines come; the others' lines wait until
// it has ended, and then the next device's come out whole.
class TGroupedLines {
public:
    explicit TGroupedLines(std::ostream& out) : FOut(out) {}

    void Line(std::size_t slot, const std::string& text);
    // The device has no more lines.
    void End(std::size_t slot);

private:
    void Print(const std::string& text);

    std::mutex FLock;
    std::ostream& FOut;
    std::optional<std::size_t> FLive;
    std::map<std::size_t, std::vector<std::string>> FWaiting; // lines of the others, by slot
    std::map<std::size_t, bool> FEnded;                       // devices that ended while waiting
};

} // namespace tarvik::daemon
