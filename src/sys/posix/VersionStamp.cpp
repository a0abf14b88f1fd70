#include "sys/VersionStamp.h"

#include <elf.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string_view>

namespace tarvik::sys {
namespace {

// The section that VersionStamp.cpp of the service library puts the stamp in.
constexpr std::string_view kVersionStampSection = "tarvik_version";

// Limits that no program of ours comes near; a file beyond them is not read further.
constexpr std::uint64_t kMaxSectionHeaders = 1U << 16;
constexpr std::uint64_t kMaxNameTable = 1U << 20;
constexpr std::uint64_t kMaxStamp = 4096;

// Reads byte ranges of a file, refusing ranges beyond its end.
class FileBytes {
public:
    explicit FileBytes(const std::filesystem::path& fileName) : stream_(fileName, std::ios::binary)
    {
        if (stream_) {
            stream_.seekg(0, std::ios::end);
            const std::streamoff end = stream_.tellg();
            size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        }
    }

    std::optional<std::string> read(std::uint64_t offset, std::uint64_t length)
    {
        if (!stream_ || offset > size_ || length > size_ - offset)
            return std::nullopt;
        std::string bytes(length, '\0');
        stream_.seekg(static_cast<std::streamoff>(offset));
        if (!stream_.read(bytes.data(), static_cast<std::streamsize>(length)))
            return std::nullopt;
        return bytes;
    }

private:
    std::ifstream stream_;
    std::uint64_t size_ = 0;
};

// Reads the ELF header's fields in the file's own byte order and word size.
class ElfFields {
public:
    ElfFields(std::string_view bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    // An unsigned field of `width` bytes at `offset`; 0 past the end.
    std::uint64_t at(std::size_t offset, std::size_t width) const
    {
        if (offset + width > bytes_.size())
            return 0;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const auto byte = static_cast<unsigned char>(bytes_[offset + (bigEndian_ ? i : width - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    }

private:
    std::string_view bytes_;
    bool bigEndian_;
};

// Where the fields of the file header and of a section header lie, by word size.
struct ElfLayout {
    std::size_t headerSize, shoff, shentsize, shnum, shstrndx;
    std::size_t sectionHeaderSize, shName, shOffset, shSize, wordSize;
};

constexpr ElfLayout kElf32{sizeof(Elf32_Ehdr), 32, 46, 48, 50, sizeof(Elf32_Shdr), 0, 16, 20, 4};
constexpr ElfLayout kElf64{sizeof(Elf64_Ehdr), 40, 58, 60, 62, sizeof(Elf64_Shdr), 0, 24, 32, 8};

std::optional<std::string> ReadStampSection(const std::filesystem::path& fileName)
{
    FileBytes file(fileName);
    const auto ident = file.read(0, EI_NIDENT);
    if (!ident || ident->compare(0, SELFMAG, ELFMAG) != 0)
        return std::nullopt;
    const char elfClass = (*ident)[EI_CLASS];
    const char encoding = (*ident)[EI_DATA];
    if ((elfClass != ELFCLASS32 && elfClass != ELFCLASS64) || (encoding != ELFDATA2LSB && encoding != ELFDATA2MSB)) {
        return std::nullopt;
    }
    const ElfLayout& layout = elfClass == ELFCLASS64 ? kElf64 : kElf32;
    const bool bigEndian = encoding == ELFDATA2MSB;

    const auto headerBytes = file.read(0, layout.headerSize);
    if (!headerBytes)
        return std::nullopt;
    const ElfFields header(*headerBytes, bigEndian);
    const std::uint64_t tableOffset = header.at(layout.shoff, layout.wordSize);
    const std::uint64_t entrySize = header.at(layout.shentsize, 2);
    const std::uint64_t count = header.at(layout.shnum, 2);
    const std::uint64_t namesIndex = header.at(layout.shstrndx, 2);
    if (entrySize < layout.sectionHeaderSize || count == 0 || count > kMaxSectionHeaders || namesIndex >= count) {
        return std::nullopt;
    }
    const auto tableBytes = file.read(tableOffset, count * entrySize);
    if (!tableBytes)
        return std::nullopt;
    const ElfFields table(*tableBytes, bigEndian);
    const auto field = [&](std::uint64_t index, std::size_t offset, std::size_t width) {
        return table.at(static_cast<std::size_t>(index * entrySize) + offset, width);
    };

    const std::uint64_t namesSize = field(namesIndex, layout.shSize, layout.wordSize);
    if (namesSize > kMaxNameTable)
        return std::nullopt;
    const auto names = file.read(field(namesIndex, layout.shOffset, layout.wordSize), namesSize);
    if (!names)
        return std::nullopt;

    for (std::uint64_t index = 0; index < count; ++index) {
        const std::uint64_t nameOffset = field(index, layout.shName, 4);
        if (nameOffset >= names->size())
            continue;
        const std::string_view name(names->c_str() + nameOffset);
        if (name != kVersionStampSection)
            continue;
        const std::uint64_t size = field(index, layout.shSize, layout.wordSize);
        if (size > kMaxStamp)
            return std::nullopt;
        return file.read(field(index, layout.shOffset, layout.wordSize), size);
    }
    return std::nullopt;
}

} // namespace

std::string ReadVersionStamp(const std::filesystem::path& program)
{
    const auto section = ReadStampSection(program);
    if (!section)
        return {};
    // The stamp is a zero-terminated text; what follows its end is padding.
    return section->c_str();
}

} // namespace tarvik::sys
