#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sys/FileEvents.h"

// Power loss at the one seam where the program writes files (src/sys): every step the layer takes
// under a folder is recorded, and the states a power cut after any of them could leave are rebuilt
// as the studies of file-system crash states model them (ALICE, CrashMonkey): a file's bytes are
// on the disk only once the file is flushed, and a name made, renamed or removed only once its
// folder is flushed; until then each may be kept or lost, and bytes written may be kept in part.
namespace tarvik::test {

// One recorded step, or a mark: something outside the disk that happened between two steps (a
// terminal emptied, an upload acknowledged).
struct RecordedStep {
    bool IsMark = false;
    std::string Mark;
    sys::FileEvent::Kind What{};
    std::filesystem::path Path, To;
    uint64_t Identity = 0, Offset = 0, Size = 0;
    std::string Bytes;

    std::string Describe() const;
};

// Records the steps taken under `root` from its construction until Stop (or its end).
class CrashRecorder : public sys::FileEventObserver {
public:
    // What is under `root` now counts as on the disk.
    explicit CrashRecorder(std::filesystem::path root);
    ~CrashRecorder() override;
    CrashRecorder(const CrashRecorder&) = delete;
    CrashRecorder& operator=(const CrashRecorder&) = delete;

    void Mark(std::string what);
    void Stop();

    int Before(const sys::FileEvent& event) override;
    void After(const sys::FileEvent& event) override;

    const std::filesystem::path& Root() const { return FRoot; }
    const std::map<std::filesystem::path, std::string>& Initial() const { return FInitial; }
    const std::vector<RecordedStep>& Steps() const { return FSteps; }

private:
    void Note(const sys::FileEvent& event);

    std::filesystem::path FRoot;
    std::map<std::filesystem::path, std::string> FInitial;
    std::vector<RecordedStep> FSteps;
    std::mutex FMutex;
    sys::FileEventObserver* FBefore = nullptr;
    bool FRecording = true;
};

// The files a power cut leaves: contents by path, with the step after which each was last written.
struct CrashState {
    struct FileState {
        std::string Bytes;
        std::size_t WrittenAt = 0;
        auto operator<=>(const FileState&) const = default;
    };
    std::map<std::filesystem::path, FileState> Files;
    std::vector<std::string> MarksBefore; // the marks recorded before the cut
    std::size_t Steps = 0;                // how many steps were taken before the cut
    std::string How;                      // which names and bytes survived
};

// Every content each path ever had whole: what it held before and what each rename onto it put there.
using WholeVersions = std::map<std::filesystem::path, std::vector<std::string>>;
WholeVersions WholeVersionsOf(const CrashRecorder& recorder);

// Calls `check` for every distinct state a power cut after any prefix of the steps could leave;
// `check` gives an empty text when the state is sound, else what is wrong. The failures, each with
// the last steps before its cut; empty when every state is sound. `states` receives how many
// distinct states were checked.
std::vector<std::string> CheckEveryCrashState(const CrashRecorder& recorder,
                                              const std::function<std::string(const CrashState&)>& check,
                                              std::size_t& states);

// The files a run left under the recorder's root as the steps say they should be: empty when the
// disk holds exactly that, else the first difference (a write that went around the layer).
std::string CompareWithDisk(const CrashRecorder& recorder);

// Writes the state into `folder` (emptied first) as it would be under the recorder's root, each
// file's time following the order of the steps.
void Materialize(const CrashState& state, const std::filesystem::path& root, const std::filesystem::path& folder);

} // namespace tarvik::test
