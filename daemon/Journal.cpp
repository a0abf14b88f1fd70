#include "Journal.h"

namespace tarvik::daemon {

TPriority PriorityOf(TEnrollLogType type)
{
    switch (type) {
    case eltError:
        return TPriority::Error;
    case eltWarn:
        return TPriority::Warning;
    default:
        return TPriority::Info;
    }
}

void TJournal::Write(TPriority priority, std::string_view text)
{
    const std::lock_guard lock(FLock);
    FOut << '<' << static_cast<int>(priority) << '>' << text << std::endl;
}

void TJournal::Write(TPriority priority, std::string_view device, std::string_view text)
{
    const std::lock_guard lock(FLock);
    FOut << '<' << static_cast<int>(priority) << '>' << device << ": " << text << std::endl;
}

} // namespace tarvik::daemon
