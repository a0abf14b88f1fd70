#pragma once

#include <filesystem>

#include "sys/FileEvents.h"

namespace tarvik::test {

// While it lives, every flush of one folder (or of every folder) fails with an error number, as
// on a disk that fails or a file system that cannot flush folders.
class FolderFlushFailure : public sys::FileEventObserver {
public:
    // An empty `folder`: every folder.
    explicit FolderFlushFailure(int error, std::filesystem::path folder = {});
    ~FolderFlushFailure() override;
    FolderFlushFailure(const FolderFlushFailure&) = delete;
    FolderFlushFailure& operator=(const FolderFlushFailure&) = delete;

    int Before(const sys::FileEvent& event) override;

private:
    int FError;
    std::filesystem::path FFolder;
    sys::FileEventObserver* FBefore;
};

} // namespace tarvik::test
