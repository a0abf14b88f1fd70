/*
 * Writes journal lines under one lock, so lines written from several threads never interleave; the
 * device form joins name and text and takes the same path.
 */
#include "Journal.h"

#include <string>

#include "sys/ServiceProcess.h"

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
    // When the service log takes no line, the line goes to the stream with its "<n>" prefix
    // instead.
    if (!sys::WriteServiceLog(JournalPriority(type), text))
        FOut << '<' << JournalPriority(type) << '>' << text << std::endl;
}

void TJournal::Write(TEnrollLogType type, std::string_view device, std::string_view text)
{
    Write(type, std::string(device) + ": " + std::string(text));
}

} // namespace tarvik::daemon
