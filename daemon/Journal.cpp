#include "Journal.h"

namespace tarvik::daemon {

int JournalPriority(TEnrollLogType type)
{
    switch (type) {
    case eltError:
        return 3;
    case eltWarn:
        return 4;
    default:
        return 6;
    }
}

void TJournal::Write(TEnrollLogType type, std::string_view text)
{
    const std::lock_guard lock(FLock);
    FOut << '<' << JournalPriority(type) << '>' << text << std::endl;
}

void TJournal::Write(TEnrollLogType type, std::string_view device, std::string_view text)
{
    const std::lock_guard lock(FLock);
    FOut << '<' << JournalPriority(type) << '>' << device << ": " << text << std::endl;
}

} // namespace tarvik::daemon
