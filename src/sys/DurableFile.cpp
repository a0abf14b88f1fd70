#include "sys/DurableFile.h"

#include <optional>
#include <utility>

// The parts of the durable-file layer that every system shares.
namespace tarvik::sys {

void WriteDurably(const std::filesystem::path& path, std::string_view bytes, Permissions permissions)
{
    DurableWriter writer(path, permissions);
    writer.Write(bytes);
    writer.Commit();
}

File OpenDurably(const std::filesystem::path& path, Permissions permissions)
{
    if (std::optional<File> file = File::OpenIfPresent(path, OpenMode::ReadWrite))
        return std::move(*file);
    File made = File::Open(path, OpenMode::ReadWriteCreate, permissions);
    FlushFolder(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
    return made;
}

void AppendDurably(File& file, std::string_view bytes)
{
    file.Append(bytes);
    file.Flush();
}

} // namespace tarvik::sys
