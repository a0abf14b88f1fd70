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

// While it lives, a rename onto one file fails with EACCES, as Windows refuses to replace a file
// that a reader holds open unless it can rename the POSIX way. Every other step goes on to the
// observer that was in place before (a recorder of the steps, say).
class ReplacementRefusal : public sys::FileEventObserver {
public:
    explicit ReplacementRefusal(std::filesystem::path file);
    ~ReplacementRefusal() override;
    ReplacementRefusal(const ReplacementRefusal&) = delete;
    ReplacementRefusal& operator=(const ReplacementRefusal&) = delete;

    int Before(const sys::FileEvent& event) override;
    void After(const sys::FileEvent& event) override;

private:
    std::filesystem::path FFile;
    sys::FileEventObserver* FBefore;
};

} // namespace tarvik::test
