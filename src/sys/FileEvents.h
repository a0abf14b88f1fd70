#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

// What this library does to files, told as it happens to one observer that tests put in place:
// to record every step of a durable write and replay a power loss after any of them, or to make
// one step fail. Without an observer nothing is told and nothing is checked.
namespace tarvik::sys {

struct FileEvent {
    enum class Kind {
        Open,        // a file opened for writing (made, when no file had its name)
        Write,       // bytes written at `Offset`
        Truncate,    // cut to `Size` bytes
        Flush,       // the file's bytes sent to the disk
        Rename,      // `Path` renamed to `To`, replacing any file of that name
        Link,        // `To` made a second name of `Path`
        Remove,      // the name `Path` removed
        FlushFolder, // the folder `Path`'s names sent to the disk
    };
    Kind What;
    const std::filesystem::path& Path;
    const std::filesystem::path* To = nullptr;
    uint64_t Identity = 0; // the file's Identity() for Open, Write, Truncate and Flush
    uint64_t Offset = 0;
    uint64_t Size = 0;
    std::string_view Bytes;
};

class FileEventObserver {
public:
    virtual ~FileEventObserver() = default;
    // Before the step: 0 lets it go on; an error number makes it fail with that error.
    virtual int Before(const FileEvent&) { return 0; }
    // After the step succeeded.
    virtual void After(const FileEvent&) {}
};

// Puts `observer` in place (nullptr: none) and gives back the one before. For tests only.
FileEventObserver* SetFileEventObserver(FileEventObserver* observer);

} // namespace tarvik::sys
