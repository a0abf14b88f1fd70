#include "FileFaults.h"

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
    return event.What == sys::FileEvent::Kind::FlushFolder && chosen ? FError : 0;
}

} // namespace tarvik::test
