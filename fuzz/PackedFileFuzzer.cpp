// The packed data file reader over files that other programs wrote or damaged: with and without
// a tag to match, under the default key. A file that reads must read the same once written anew.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "env/PackedFile.h"
#include "env/Settings.h"

namespace {
// Far above the seeds, far below the fuzzer's memory limit.
constexpr std::size_t kBound = std::size_t{16} << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    for (const std::optional<std::string_view> tag :
         {std::optional<std::string_view>(tarvik::kPackedTag), std::optional<std::string_view>()}) {
        tarvik::PackedContents contents;
        if (!tarvik::ParsePackedFile(file, tag, 0, tarvik::kDefaultPackKey, kBound, contents).empty())
            continue;
        if (contents.Data.size() > kBound)
            std::abort();
        const std::string rebuilt =
            tarvik::BuildPackedFile(contents.Data, contents.Tag, contents.FormatNumber, tarvik::kDefaultPackKey);
        tarvik::PackedContents again;
        if (!tarvik::ParsePackedFile(rebuilt, contents.Tag, 0, tarvik::kDefaultPackKey, kBound, again).empty() ||
            again.Data != contents.Data || again.FormatNumber != contents.FormatNumber) {
            std::abort();
        }
    }
    return 0;
}
