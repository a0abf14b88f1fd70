#pragma once

#include "sys/FileEvents.h"

// The side of FileEvents.h that the implementations of this library use.
namespace tarvik::sys {

// The observer in place, or nullptr.
FileEventObserver* CurrentFileEventObserver();

// Runs one step (a callable giving 0 or an error number) and tells the observer in place, if
// any: Before, then the step unless Before failed it, then After when it succeeded. `event` is a
// callable giving the FileEvent, called only when there is an observer, once before the step and
// once after it (a file opened has its identity only then). 0 or the error number.
template <typename Event, typename Step> int Observed(Event event, Step step)
{
    FileEventObserver* observer = CurrentFileEventObserver();
    if (!observer)
        return step();
    if (const int error = observer->Before(event()))
        return error;
    const int error = step();
    if (error == 0)
        observer->After(event());
    return error;
}

} // namespace tarvik::sys
