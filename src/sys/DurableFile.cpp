/*
 * Implements the crash-safe writes declared in DurableFile.h over the os:: calls. Each function
 * does its steps in a fixed order: write and flush the bytes, close the file, rename or remove it,
 * then flush the folder. DurableWriter keeps FTemporary, FWritten, FFlushFrom and FCommitted so
 * that its destructor knows whether the temporary file must go. Folder flushes go through
 * FlushFolderOf, which treats EINVAL as success.
 */
#include "sys/DurableFile.h"

#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "sys/SystemCalls.h"
#include "sys/SystemError.h"

// The durable-file layer, on the calls of SystemCalls.h.
namespace tarvik::sys {

namespace {

// Every writer failure carries this text and the target path, so the error names the file being
// made, not its temporary.
constexpr const char* kCannotCreate = "Cannot create file";

std::filesystem::path FolderOf(const std::filesystem::path& path)
{
    // A bare name such as "a.db" has no parent path, so its folder is the working directory ".".
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// 0, or the error number of a flush that failed (see the policy in DurableFile.h).
int FlushFolderOf(const std::filesystem::path& folder)
{
    const int error = os::FlushFolder(folder);
    return error == EINVAL ? 0 : error; // this file system cannot flush folders at all
}

} // namespace

DurableWriter::DurableWriter(std::filesystem::path target, Permissions permissions)
    : FTarget(std::move(target)), FFile(File::CreateBeside(FTarget, permissions))
{
    // Kept apart because FFile is replaced by an empty File before the rename, and the name is
    // still needed afterwards.
    FTemporary = FFile.Path();
}

DurableWriter::~DurableWriter()
{
    if (!FCommitted) {
        // The handle is closed before the temporary file is removed by name.
        FFile = File();
        os::Remove(FTemporary);
    }
}

void DurableWriter::Write(std::string_view bytes)
{
    try {
        FFile.WriteAt(FWritten, bytes);
    } catch (const ESystemError& error) {
        throw ESystemError(error.code(), kCannotCreate, FTarget);
    }
    // Only a write that succeeded moves the offset; a failed one throws with FWritten unchanged.
    FWritten += bytes.size();
    // Every 8 MiB the written range is sent on to the disk. For example, writes of 5 MiB and then
    // 4 MiB give FWritten = 9 MiB, so the range 0 to 9 MiB is sent and FFlushFrom becomes 9 MiB.
    if (FWritten - FFlushFrom >= kFlushStep) {
        FFile.StartFlush(FFlushFrom, FWritten - FFlushFrom);
        FFlushFrom = FWritten;
    }
}

std::size_t DurableWriter::ReadBack(uint64_t offset, std::span<char> into) const
{
    try {
        return FFile.ReadAt(offset, into);
    } catch (const ESystemError& error) {
        throw ESystemError(error.code(), kCannotCreate, FTarget);
    }
}

void DurableWriter::FlushFile()
{
    try {
        FFile.Flush();
    } catch (const ESystemError& error) {
        throw ESystemError(error.code(), kCannotCreate, FTarget);
    }
    FFile = File(); // closed before the rename, as some file systems want
}

void DurableWriter::Commit()
{
    // The bytes must be on the disk before the name points at them; otherwise a power cut could
    // leave the target with partial content.
    FlushFile();
    if (const int error = os::Rename(FTemporary, FTarget))
        Fail(FTarget, error);
    // Set right after the rename, so the destructor no longer removes FTemporary even if the
    // folder flush then throws; a failed rename leaves it false and the temporary is cleaned up.
    FCommitted = true;
    if (const int error = FlushFolderOf(FolderOf(FTarget)))
        FailFolderFlush(FTarget, error);
}

bool DurableWriter::CommitIfNew(const std::filesystem::path& path)
{
    // After an earlier call returned false, the file is already flushed and closed, so trying
    // another name skips this step.
    if (FFile.IsOpen())
        FlushFile();
    const int error = os::RenameIfNew(FTemporary, path);
    // The temporary file stays and the writer stays uncommitted, so a later call or the destructor
    // handles it.
    if (error == EEXIST)
        return false;
    if (error != 0)
        Fail(path, error);
    FCommitted = true;
    if (const int flushError = FlushFolderOf(FolderOf(path))) {
        // Nothing had this name before: a file that might not survive is better gone.
        os::Remove(path);
        FailFolderFlush(path, flushError);
    }
    return true;
}

void DurableWriter::Fail(const std::filesystem::path& path, int error) const
{
    throw ESystemError(error, kCannotCreate, path);
}

void DurableWriter::FailFolderFlush(const std::filesystem::path& path, int error) const
{
    throw ESystemError(error, kCannotCreate, path,
                       "Its folder could not be flushed to disk: " + std::generic_category().message(error));
}

void WriteDurably(const std::filesystem::path& path, std::string_view bytes, Permissions permissions)
{
    DurableWriter writer(path, permissions);
    writer.Write(bytes);
    writer.Commit();
}

File OpenDurably(const std::filesystem::path& path, Permissions permissions)
{
    // A file that already exists needs no folder flush, since its name is already there.
    if (std::optional<File> file = File::OpenIfPresent(path, OpenMode::ReadWrite))
        return std::move(*file);
    File made = File::Open(path, OpenMode::ReadWriteCreate, permissions);
    FlushFolder(FolderOf(path));
    return made;
}

void AppendDurably(File& file, std::string_view bytes)
{
    file.Append(bytes);
    // The flush comes before returning, so a caller that sees success knows the bytes are on the
    // disk.
    file.Flush();
}

void RenameDurably(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (const int error = os::Rename(from, to))
        throw ESystemError(error, "Cannot replace file", to);
    FlushFolder(FolderOf(to));
}

void RemoveDurably(const std::filesystem::path& path)
{
    if (const int error = os::Remove(path)) {
        // A missing file counts as removed, and the folder is not flushed.
        if (error == ENOENT)
            return;
        throw ESystemError(error, "Cannot remove file", path);
    }
    FlushFolder(FolderOf(path));
}

void RemoveTemporaries(const std::filesystem::path& target)
{
    // In UTF-8: a narrow string() goes through Windows' ANSI code page, which lacks most scripts.
    const std::u8string prefix = u8"." + target.filename().u8string() + u8".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(FolderOf(target), error)) {
        const std::u8string name = entry.path().filename().u8string();
        // Matches only the dot, the target's name, a dot and exactly six more characters. For
        // target "data.db" the prefix ".data.db." is 9 units, so only 15-unit names qualify. A
        // folder that cannot be listed yields no entries, and removal failures are ignored.
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix))
            os::Remove(entry.path());
    }
}

void FlushFolder(const std::filesystem::path& folder)
{
    if (const int error = FlushFolderOf(folder))
        throw ESystemError(error, "Cannot flush folder", folder);
}

} // namespace tarvik::sys
