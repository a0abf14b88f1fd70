/*
 * Watches folders with one inotify descriptor for files created or moved into them. AwaitChange
 * blocks until events are pending or the bound passes. ReadNames then drains every pending event
 * into FNames.
 */
#include "FolderEvents.h"

#include <poll.h>
#include <sys/inotify.h>
#include <system_error>
#include <unistd.h>

namespace tarvik::test {

FolderEvents::FolderEvents(const std::vector<std::filesystem::path>& folders)
    : FFd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
{
    // The descriptor is closed before throwing on a failed watch, because the destructor does not
    // run for an object whose constructor threw.
    if (FFd < 0)
        throw std::system_error(errno, std::generic_category(), "inotify");
    for (const std::filesystem::path& folder : folders)
        if (::inotify_add_watch(FFd, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
            const int error = errno;
            ::close(FFd);
            throw std::system_error(error, std::generic_category(), "inotify watch " + folder.string());
        }
}

FolderEvents::~FolderEvents()
{
    ::close(FFd);
}

void FolderEvents::AwaitChange(std::chrono::milliseconds bound)
{
    // The poll result is ignored: a timeout and an event both just return, and ReadNames finds out
    // which it was.
    pollfd p{FFd, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(bound.count()));
}

void FolderEvents::ReadNames()
{
    alignas(inotify_event) char buffer[8192];
    // The descriptor is non-blocking, so the loop ends once nothing is left to read.
    for (ssize_t n; (n = ::read(FFd, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // Events on the watched folder itself carry no name and are skipped.
            if (event->len != 0)
                FNames.emplace_back(event->name);
            // Each record is the header followed by len bytes of padded name.
            p += sizeof(inotify_event) + event->len;
        }
}

} // namespace tarvik::test
