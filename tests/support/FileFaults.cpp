/*
 * Each observer installs itself on construction and puts back the previous one on destruction, so
 * several must end in the reverse order of their start. Before fails a chosen step by returning an
 * error number, and 0 lets it go on.
 */
#include "FileFaults.h"

#include <cerrno>
#include <utility>

namespace tarvik::test {

FolderFlushFailure::FolderFlushFailure(int error, std::filesystem::path folder)
    : FError(error), FFolder(std::move(folder)), FBefore(sys::SetFileEventObserver(this))
{
}

FolderFlushFailure::~FolderFlushFailure()
{
    sys::SetFileEventObserver(FBefore);
}

int FolderFlushFailure::Before(const sys::FileEvent& event)
{
    const bool chosen = FFolder.empty() || event.Path == FFolder;
    // The previous observer is never called, so it sees no steps while this one lives.
    return event.What == sys::FileEvent::Kind::FlushFolder && chosen ? FError : 0;
}

ReplacementRefusal::ReplacementRefusal(std::filesystem::path file)
    : FFile(std::move(file)), FBefore(sys::SetFileEventObserver(this))
{
}

ReplacementRefusal::~ReplacementRefusal()
{
    sys::SetFileEventObserver(FBefore);
}

int ReplacementRefusal::Before(const sys::FileEvent& event)
{
    // To is dereferenced only for renames, since && stops at any other kind.
    if (event.What == sys::FileEvent::Kind::Rename && *event.To == FFile)
        return EACCES;
    return FBefore ? FBefore->Before(event) : 0;
}

void ReplacementRefusal::After(const sys::FileEvent& event)
{
    if (FBefore)
        FBefore->After(event);
}

} // namespace tarvik::test
