#include "app/ExportResultFile.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "sys/PathText.h"
#include "sys/SystemError.h"

namespace tarvik {

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 16;

// Read and write for everyone the process's umask allows, as a file the program creates plainly.
sys::Permissions NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::unique_ptr<sys::DurableWriter> OpenWriter(const std::string& target)
{
    std::error_code error;
    if (target.empty() || sys::IsSeparator(target.back()) || std::filesystem::is_directory(sys::PathOf(target), error))
        throw sys::ESystemError(EISDIR, "Cannot create file", target);
    return std::make_unique<sys::DurableWriter>(sys::PathOf(target), NewFileMode());
}

} // namespace

ExportResultFile::ExportResultFile(std::string target) : target_(std::move(target)), file_(OpenWriter(target_))
{
    block_.reserve(kBlockSize * 2);
}

void ExportResultFile::Append(std::string_view text)
{
    if (block_.empty() && text.size() >= kBlockSize) {
        file_->Write(text); // a whole block already
        return;
    }
    block_ += text;
    if (block_.size() >= kBlockSize)
        Flush();
}

void ExportResultFile::Flush()
{
    file_->Write(block_);
    block_.clear();
}

void ExportResultFile::ReplaceHead(std::size_t oldHeadSize, std::string_view head)
{
    // Rare (a failed read): the text after the old head is copied into a new temporary file.
    Flush();
    auto replacement = OpenWriter(target_);
    replacement->Write(head);
    std::array<char, kBlockSize> copy{};
    for (uint64_t offset = oldHeadSize;;) {
        const std::size_t read = file_->ReadBack(offset, copy);
        if (read == 0)
            break;
        replacement->Write(std::string_view(copy.data(), read));
        offset += read;
    }
    file_ = std::move(replacement);
}

void ExportResultFile::Commit()
{
    Flush();
    file_->Commit();
}

} // namespace tarvik
