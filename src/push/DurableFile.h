#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvik::push {

// The receiver's small files, written so that a crash leaves either the old or the new content.

// An open file descriptor, closed with the object; -1 when there is none.
class Fd {
public:
    explicit Fd(int fd) : FFd(fd) {}
    ~Fd();
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

[[noreturn]] void ThrowFileError(const std::string& what, const std::filesystem::path& file);

// The file's bytes from `from` to its end. Throws std::system_error when it cannot be read.
std::string ReadFrom(int fd, uint64_t from, const std::filesystem::path& file);

// The whole file; empty when it is missing. Throws std::system_error when it cannot be read.
std::string ReadWhole(const std::filesystem::path& file);

// The number a file holds ("<digits>\n"); 0 when the file is missing. Throws std::system_error
// when it cannot be read, std::runtime_error when it holds anything else.
uint64_t ReadNumber(const std::filesystem::path& file);

// A file that this process opened in a folder that another user owns gets the folder's owner and
// group, so that the folder's user can go on using it: the receiver runs as a user of its own and
// owns its folder, where imports and backfills, run as root, write too (a compacted spool, a
// command queue). Only root gives files away; for others this does nothing. Throws
// std::system_error when the owner cannot be changed.
void TakeFolderOwner(int fd, const std::filesystem::path& file);

// Writes the file whole under its own name (see TakeFolderOwner) and flushes it (not its folder). Throws
// std::system_error when it cannot.
void WriteFlushed(const std::filesystem::path& file, std::string_view text);

// Replaces the file whole and durably: a temporary file "<file>.tmp" flushed and renamed over
// it, then the folder flushed. Throws std::system_error when it cannot.
void WriteDurably(const std::filesystem::path& file, const std::string& text);

// Removes the file, if it is there, and flushes its folder. Throws std::system_error when it cannot.
void RemoveDurably(const std::filesystem::path& file);

// Flushes a folder, so that a file created, renamed or removed in it stays so after a crash.
void SyncFolder(const std::filesystem::path& folder);

} // namespace tarvik::push
