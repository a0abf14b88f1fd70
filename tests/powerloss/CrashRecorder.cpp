/*
 * Records each file step the durable-file layer takes under one root folder, then replays those
 * steps on an in-memory model of the disk to rebuild the states a power cut could leave. The
 * constructor snapshots the root and installs the recorder as the file-event observer; Before and
 * After route events through Note, which appends them to the step list under the mutex, and Mark
 * puts test events between them. WholeVersionsOf, CheckEveryCrashState and CompareWithDisk each
 * build a fresh DiskModel from the snapshot and apply the non-mark steps in recorded order,
 * numbering them from 1. Steps() hands out the vector without taking the mutex, so readers call
 * Stop first.
 */
#include "CrashRecorder.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace tarvik::test {

namespace fs = std::filesystem;
using Kind = sys::FileEvent::Kind;

namespace {

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares path components rather than characters, so root /a/b holds /a/b/c and /a/b itself but
// not /a/bc.
bool Under(const fs::path& path, const fs::path& root)
{
    const auto [end, _] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return end == root.end();
}

// The disk as the steps left it: each file's bytes as written and as flushed, and each name as
// made and as flushed.
class DiskModel {
public:
    // Every file that was there at the start is fully durable: its written and flushed bytes
    // match, both name maps point at its node, and it was last written at step 0.
    explicit DiskModel(const std::map<fs::path, std::string>& initial)
    {
        for (const auto& [path, bytes] : initial) {
            FFiles.push_back({bytes, bytes, 0});
            FNames[path] = FDurableNames[path] = FFiles.size() - 1;
        }
    }

    // `index` is the 1-based number of the step and becomes the file's WrittenAt; a step naming an
    // unknown path or identity makes at() throw.
    void Apply(const RecordedStep& step, std::size_t index)
    {
        switch (step.What) {
        case Kind::Open:
            // Opening an existing name binds the handle to that file's node; a new name gets an
            // empty node that is made but not yet durable, since only FlushFolder copies it into
            // FDurableNames.
            if (const auto named = FNames.find(step.Path); named != FNames.end()) {
                FByIdentity[step.Identity] = named->second;
            } else {
                FFiles.push_back({{}, {}, index});
                FNames[step.Path] = FByIdentity[step.Identity] = FFiles.size() - 1;
            }
            break;
        case Kind::Write: {
            Node& file = NodeOf(step.Identity);
            std::string& bytes = file.Current;
            // A write past the end first pads with zeros: "ab" plus "xy" at offset 3 gives
            // "ab\0xy".
            if (bytes.size() < step.Offset + step.Bytes.size())
                bytes.resize(step.Offset + step.Bytes.size(), '\0');
            bytes.replace(step.Offset, step.Bytes.size(), step.Bytes);
            file.WrittenAt = index;
            break;
        }
        case Kind::Truncate:
            NodeOf(step.Identity).Current.resize(step.Size, '\0');
            NodeOf(step.Identity).WrittenAt = index;
            break;
        case Kind::Flush:
            // Flushing makes only the bytes durable; the file's names stay as they were until
            // their folder is flushed.
            NodeOf(step.Identity).Durable = NodeOf(step.Identity).Current;
            break;
        case Kind::Rename:
            FNames[step.To] = FNames.at(step.Path);
            FNames.erase(step.Path);
            break;
        case Kind::Link:
            FNames[step.To] = FNames.at(step.Path);
            break;
        case Kind::Remove:
            // Only the name goes; the node stays, so a handle still bound to it by identity can
            // keep writing.
            FNames.erase(step.Path);
            break;
        case Kind::FlushFolder:
            // Flushing a folder replaces the durable names of its direct children with the names
            // it holds now; names in nested folders are untouched.
            std::erase_if(FDurableNames, [&](const auto& name) { return name.first.parent_path() == step.Path; });
            for (const auto& [path, node] : FNames)
                if (path.parent_path() == step.Path)
                    FDurableNames[path] = node;
            break;
        }
    }

    // The bytes a name holds now (for the versions of a file), or none.
    const std::string* CurrentBytes(const fs::path& path) const
    {
        const auto named = FNames.find(path);
        return named == FNames.end() ? nullptr : &FFiles[named->second].Current;
    }

    enum class Names { Flushed, Made };
    enum class Bytes { Flushed, Written, Torn };

    // Builds one crash state: the chosen name map decides which paths exist and the Bytes choice
    // decides what each keeps.
    std::map<fs::path, CrashState::FileState> Files(Names names, Bytes bytes) const
    {
        std::map<fs::path, CrashState::FileState> files;
        for (const auto& [path, node] : names == Names::Flushed ? FDurableNames : FNames) {
            const Node& file = FFiles[node];
            std::string kept = file.Durable;
            if (bytes == Bytes::Written)
                kept = file.Current;
            else if (bytes == Bytes::Torn && file.Current.starts_with(file.Durable))
                kept = file.Current.substr(0, file.Durable.size() + (file.Current.size() - file.Durable.size()) / 2);
            files[path] = {std::move(kept), file.WrittenAt};
        }
        return files;
    }

private:
    // One file's contents, apart from its names: written bytes, flushed bytes and the step that
    // last changed them.
    struct Node {
        std::string Current, Durable;
        std::size_t WrittenAt = 0;
    };
    Node& NodeOf(uint64_t identity) { return FFiles.at(FByIdentity.at(identity)); }

    // Nodes are only appended, never removed, so the indices held in the maps below stay valid.
    std::vector<Node> FFiles;
    // Names mapped to node indices: as made by the steps, and as made durable by folder flushes.
    std::map<fs::path, std::size_t> FNames, FDurableNames;
    // Open handles by identity, so writes, truncates and flushes reach a file whatever it is named
    // now.
    std::map<uint64_t, std::size_t> FByIdentity;
};

} // namespace

std::string RecordedStep::Describe() const
{
    // Marks are prefixed so that they stand out among the steps listed in a failure.
    if (IsMark)
        return "-- " + Mark;
    std::ostringstream text;
    switch (What) {
    case Kind::Open:
        text << "open " << Path.filename().string();
        break;
    case Kind::Write:
        text << "write " << Bytes.size() << " bytes at " << Offset << " of " << Path.filename().string();
        break;
    case Kind::Truncate:
        text << "cut " << Path.filename().string() << " to " << Size;
        break;
    case Kind::Flush:
        text << "flush " << Path.filename().string();
        break;
    case Kind::Rename:
        text << "rename " << Path.filename().string() << " to " << To.filename().string();
        break;
    case Kind::Link:
        text << "link " << Path.filename().string() << " as " << To.filename().string();
        break;
    case Kind::Remove:
        text << "remove " << Path.filename().string();
        break;
    case Kind::FlushFolder:
        text << "flush folder " << Path.filename().string();
        break;
    }
    return text.str();
}

CrashRecorder::CrashRecorder(fs::path root) : FRoot(std::move(root))
{
    // The snapshot is taken before the observer is installed, so every recorded step applies to
    // these contents.
    for (const auto& entry : fs::recursive_directory_iterator(FRoot))
        if (entry.is_regular_file())
            FInitial[entry.path()] = ReadAll(entry.path());
    // The previous observer is kept so that Stop can put it back.
    FBefore = sys::SetFileEventObserver(this);
}

CrashRecorder::~CrashRecorder()
{
    Stop();
}

void CrashRecorder::Stop()
{
    const std::lock_guard lock(FMutex);
    // FRecording makes a second Stop, such as the one in the destructor, do nothing, and makes
    // Note drop every event that arrives after it.
    if (FRecording)
        sys::SetFileEventObserver(FBefore);
    FRecording = false;
}

void CrashRecorder::Mark(std::string what)
{
    const std::lock_guard lock(FMutex);
    RecordedStep step;
    step.IsMark = true;
    step.Mark = std::move(what);
    FSteps.push_back(std::move(step));
}

// A flush covers what was written before it began: it is noted then, and the rest once done.
int CrashRecorder::Before(const sys::FileEvent& event)
{
    if (event.What == Kind::Flush || event.What == Kind::FlushFolder)
        Note(event);
    return 0;
}

void CrashRecorder::After(const sys::FileEvent& event)
{
    if (event.What != Kind::Flush && event.What != Kind::FlushFolder)
        Note(event);
}

void CrashRecorder::Note(const sys::FileEvent& event)
{
    // Only the source path is tested against the root, before the lock is taken.
    if (!Under(event.Path, FRoot))
        return;
    const std::lock_guard lock(FMutex);
    if (!FRecording)
        return;
    RecordedStep step;
    step.What = event.What;
    step.Path = event.Path;
    // An event without a destination leaves To as an empty path.
    step.To = event.To ? *event.To : fs::path();
    step.Identity = event.Identity;
    step.Offset = event.Offset;
    step.Size = event.Size;
    step.Bytes = event.Bytes;
    FSteps.push_back(std::move(step));
}

WholeVersions WholeVersionsOf(const CrashRecorder& recorder)
{
    WholeVersions versions;
    // Each path's first version is what it held when recording began.
    for (const auto& [path, bytes] : recorder.Initial())
        versions[path].push_back(bytes);
    DiskModel disk(recorder.Initial());
    for (std::size_t i = 0; i < recorder.Steps().size(); ++i) {
        const RecordedStep& step = recorder.Steps()[i];
        if (step.IsMark)
            continue;
        disk.Apply(step, i + 1);
        if (step.What == Kind::Rename || step.What == Kind::Link)
            versions[step.To].push_back(*disk.CurrentBytes(step.To));
    }
    return versions;
}

std::vector<std::string> CheckEveryCrashState(const CrashRecorder& recorder,
                                              const std::function<std::string(const CrashState&)>& check,
                                              std::size_t& states)
{
    using Names = DiskModel::Names;
    using Bytes = DiskModel::Bytes;
    struct Variant {
        Names names;
        Bytes bytes;
        const char* how;
    };
    // Six crash states per cut: flushed names or every name made, combined with flushed, torn or
    // all written bytes.
    static const Variant kVariants[] = {
        {Names::Flushed, Bytes::Flushed, "flushed names, flushed bytes"},
        {Names::Flushed, Bytes::Torn, "flushed names, half the bytes not flushed"},
        {Names::Flushed, Bytes::Written, "flushed names, every byte written"},
        {Names::Made, Bytes::Flushed, "every name, flushed bytes"},
        {Names::Made, Bytes::Torn, "every name, half the bytes not flushed"},
        {Names::Made, Bytes::Written, "every name, every byte written"},
    };
    const std::vector<RecordedStep>& steps = recorder.Steps();
    std::vector<std::string> failures;
    std::set<std::pair<std::vector<std::string>, std::map<fs::path, CrashState::FileState>>> seen;
    DiskModel disk(recorder.Initial());
    std::vector<std::string> marks;
    states = 0;
    // Cut 0 is a power loss before any step. Each later cut applies one more step; a mark changes
    // no bytes but joins MarksBefore.
    for (std::size_t cut = 0; cut <= steps.size(); ++cut) {
        if (cut > 0) {
            const RecordedStep& step = steps[cut - 1];
            if (step.IsMark)
                marks.push_back(step.Mark);
            else
                disk.Apply(step, cut);
        }
        for (const Variant& variant : kVariants) {
            CrashState state;
            state.Files = disk.Files(variant.names, variant.bytes);
            state.MarksBefore = marks;
            state.Steps = cut;
            state.How = variant.how;
            // States are told apart by their marks and files, WrittenAt included. A repeat is
            // skipped and not counted, so only the first variant to produce a state has its How
            // reported.
            if (!seen.emplace(state.MarksBefore, state.Files).second)
                continue;
            ++states;
            if (const std::string wrong = check(state); !wrong.empty()) {
                std::ostringstream failure;
                failure << "power cut after step " << cut << " of " << steps.size() << " (" << state.How
                        << "): " << wrong << "\n  last steps:";
                // Lists at most the six steps before the cut, numbered from 1 as in the cut count.
                for (std::size_t i = cut > 6 ? cut - 6 : 0; i < cut; ++i)
                    failure << "\n    " << i + 1 << ". " << steps[i].Describe();
                failures.push_back(failure.str());
            }
        }
    }
    return failures;
}

std::string CompareWithDisk(const CrashRecorder& recorder)
{
    DiskModel disk(recorder.Initial());
    for (std::size_t i = 0; i < recorder.Steps().size(); ++i)
        if (!recorder.Steps()[i].IsMark)
            disk.Apply(recorder.Steps()[i], i + 1);
    // After a run without a power cut, the disk should hold every name made with every byte
    // written.
    const auto expected = disk.Files(DiskModel::Names::Made, DiskModel::Bytes::Written);
    std::set<fs::path> onDisk;
    for (const auto& entry : fs::recursive_directory_iterator(recorder.Root())) {
        if (!entry.is_regular_file())
            continue;
        onDisk.insert(entry.path());
        const auto file = expected.find(entry.path());
        if (file == expected.end())
            return entry.path().string() + " is on the disk, but no step of the layer made it";
        if (file->second.Bytes != ReadAll(entry.path()))
            return entry.path().string() + " holds other bytes than the steps of the layer wrote";
    }
    for (const auto& [path, file] : expected)
        if (!onDisk.count(path))
            return path.string() + " is missing from the disk, though the steps of the layer left it";
    return {};
}

void Materialize(const CrashState& state, const fs::path& root, const fs::path& folder)
{
    // Each call starts from an empty folder, so a state never inherits files left by the one
    // before.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Every folder that was there, and the files in the order of their last writes.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory())
            fs::create_directories(folder / fs::relative(entry.path(), root));
    // Times start a day back and add one second per step of the last write: a file last written at
    // step 5 is 5 seconds newer than an untouched one, which stays at the base.
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const auto& [path, file] : state.Files) {
        const fs::path target = folder / fs::relative(path, root);
        fs::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << file.Bytes;
        fs::last_write_time(target, base + std::chrono::seconds(file.WrittenAt));
    }
}

} // namespace tarvik::test
