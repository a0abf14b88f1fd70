#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

#include "core/EnrollLog.h"

namespace tarvik::daemon {

// The priority that the journal reads from the "<n>" at the start of a line: 3 for an error, 4 for
// a warning, 6 for anything else.
int JournalPriority(TEnrollLogType type);

// Lines for the journal, each written whole with its priority prefix, from any thread; while the
// program runs as a service of a system whose service manager keeps no standard error (Windows),
// to the system's log of services instead.
class TJournal {
public:
    explicit TJournal(std::ostream& out) : FOut(out) {}

    void Write(TEnrollLogType type, std::string_view text);
    // A line of a device: its name, ": ", the text.
    void Write(TEnrollLogType type, std::string_view device, std::string_view text);

private:
    std::mutex FLock;
    std::ostream& FOut;
};

} // namespace tarvik::daemon
