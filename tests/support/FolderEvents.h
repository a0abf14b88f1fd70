#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvik::test {

// The names created in or renamed into folders (inotify; on Windows ReadDirectoryChangesW), in the
// order it happened, so that a test can act at the moment a program reaches a step that leaves a
// file.
class FolderEvents {
public:
    explicit FolderEvents(const std::vector<std::filesystem::path>& folders);
    ~FolderEvents();
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    // Waits until a name that `match` accepts came (true), or `bound` passed.
    bool WaitFor(const std::function<bool(const std::string&)>& match, std::chrono::milliseconds bound);
    // Every name seen so far.
    const std::vector<std::string>& Names();

private:
    // Returns when a change may have come, or `bound` passed.
    void AwaitChange(std::chrono::milliseconds bound);
    void ReadNames();

#ifdef _WIN32
    struct TWindows; // a watch of each folder
    std::unique_ptr<TWindows> FWindows;
#else
    int FFd;
#endif
    std::vector<std::string> FNames;
};

} // namespace tarvik::test
