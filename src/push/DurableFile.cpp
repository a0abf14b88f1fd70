#include "push/DurableFile.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace tarvik::push {

Fd::~Fd()
{
    if (FFd >= 0)
        ::close(FFd);
}

void ThrowFileError(const std::string& what, const std::filesystem::path& file)
{
    throw std::system_error(errno, std::generic_category(), what + " " + file.string());
}

std::string ReadFrom(int fd, uint64_t from, const std::filesystem::path& file)
{
    std::string text;
    char chunk[65536];
    for (;;) {
        // The offset grows with what has been read, so each pread goes on where the last one ended
        // without moving the descriptor's own position; an interrupted call is retried.
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(from + text.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowFileError("cannot read", file);
        // Zero bytes is the end of the file; a file shorter than `from` gives empty text.
        if (n == 0)
            return text;
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string ReadWhole(const std::filesystem::path& file)
{
    const Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        // Only a missing file reads as empty; any other open failure, such as no permission,
        // throws.
        if (errno == ENOENT)
            return {};
        ThrowFileError("cannot open", file);
    }
    return ReadFrom(fd.Get(), 0, file);
}

uint64_t ReadNumber(const std::filesystem::path& file)
{
    const std::string text = ReadWhole(file);
    if (text.empty())
        return 0;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "42\n" reads 42, while "42", " 42\n", "x\n" or a number too large for uint64_t throw; with
    // no newline, `end` lands on the string's terminating zero and fails the check.
    if (error != std::errc{} || end == text.data() || *end != '\n')
        throw std::runtime_error("damaged file " + file.string());
    return value;
}

void TakeFolderOwner(int fd, const std::filesystem::path& file)
{
    if (::geteuid() != 0)
        return;
    struct stat folder {}, own {};
    if (::stat(file.parent_path().c_str(), &folder) != 0 || ::fstat(fd, &own) != 0)
        ThrowFileError("cannot read the owner of", file);
    // fchown is called only when the owner or group differs, so a file that already belongs to the
    // folder's owner needs no change.
    if ((own.st_uid != folder.st_uid || own.st_gid != folder.st_gid) &&
        ::fchown(fd, folder.st_uid, folder.st_gid) != 0)
        ThrowFileError("cannot give the folder's owner to", file);
}

void WriteFlushed(const std::filesystem::path& file, std::string_view text)
{
    const Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.Get() < 0)
        ThrowFileError("cannot create", file);
    TakeFolderOwner(fd.Get(), file);
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd.Get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is taken as a failure too, so the loop cannot spin without
        // progress.
        if (n <= 0)
            ThrowFileError("cannot write", file);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.Get()) != 0)
        ThrowFileError("cannot flush", file);
}

void WriteDurably(const std::filesystem::path& file, const std::string& text)
{
    const std::filesystem::path temporary = file.string() + ".tmp";
    WriteFlushed(temporary, text);
    // The temporary is flushed before the rename, so whichever name survives a crash holds a whole
    // text, old or new.
    if (::rename(temporary.c_str(), file.c_str()) != 0)
        ThrowFileError("cannot replace", file);
    // Flushing the folder makes the rename itself last; without it a crash could bring the old
    // content back.
    SyncFolder(file.parent_path());
}

void RemoveDurably(const std::filesystem::path& file)
{
    if (::unlink(file.c_str()) != 0) {
        // A file already gone is no error, but then the folder is not flushed.
        if (errno == ENOENT)
            return;
        ThrowFileError("cannot remove", file);
    }
    SyncFolder(file.parent_path());
}

void SyncFolder(const std::filesystem::path& folder)
{
    const Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0)
        ThrowFileError("cannot open folder", folder);
    if (::fsync(fd.Get()) != 0)
        ThrowFileError("cannot flush folder", folder);
}

} // namespace tarvik::push
