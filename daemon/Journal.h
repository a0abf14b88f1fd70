#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

#include "core/EnrollLog.h"

namespace tarvik::daemon {

// The priorities that the journal reads from a "<n>" at the start of a line.
enum class TPriority { Error = 3, Warning = 4, Info = 6 };

TPriority PriorityOf(TEnrollLogType type);

// Lines for the journal, each written whole with its priority prefix, from any thread.
class TJournal {
public:
    explicit TJournal(std::ostream& out) : FOut(out) {}

    void Write(TPriority priority, std::string_view text);
    // A line of a device: its name, ": ", the text.
    void Write(TPriority priority, std::string_view device, std::string_view text);

private:
    std::mutex FLock;
    std::ostream& FOut;
};

} // namespace tarvik::daemon
