/*
 * Holds the single test observer in an atomic pointer, so that any thread may set it or read it
 * without a lock.
 */
#include "sys/FileEvents.h"

#include <atomic>

#include "sys/FileEventsInternal.h"

namespace tarvik::sys {

namespace {

std::atomic<FileEventObserver*> gObserver{nullptr};

} // namespace

FileEventObserver* SetFileEventObserver(FileEventObserver* observer)
{
    return gObserver.exchange(observer);
}

FileEventObserver* CurrentFileEventObserver()
{
    return gObserver.load(std::memory_order_acquire);
}

} // namespace tarvik::sys
