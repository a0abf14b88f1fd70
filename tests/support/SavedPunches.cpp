/*
 * Reads a device's operation files back into punches so tests can compare what was stored with
 * what was sent. A multiset keeps duplicate punches apart and counts them. Files are chosen by
 * name alone, and both functions walk the same selection.
 */
#include "SavedPunches.h"

#include <string>

#include "core/DayTime.h"
#include "core/EnrollOperation.h"
#include "env/PackedFile.h"

namespace tarvik::test {

namespace {

// Calls `each` for every entry of `folder` named D<id>_...edf, in the directory's own order. The
// iterator throws if the folder is missing.
template <typename Each>
void ForEachOperationFile(const std::filesystem::path& folder, int32_t deviceId, const Each& each)
{
    // The trailing underscore keeps device 1 from also matching the files of device 12.
    const std::string prefix = "D" + std::to_string(deviceId) + "_";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".edf"))
            each(entry.path());
    }
}

} // namespace

std::multiset<SavedPunch> SavedPunches(const std::filesystem::path& folder, int32_t deviceId)
{
    std::multiset<SavedPunch> punches;
    ForEachOperationFile(folder, deviceId, [&](const std::filesystem::path& file) {
        std::string text;
        TEnrollOperation operation(0);
        // A file that cannot be unpacked or parsed adds nothing rather than failing the call.
        if (!ReadPackedText(file.string(), text) || !operation.FromJSonStr(text))
            return;
        for (const TEnrollMovement& m : operation.Movements()) {
            // Date and time strings are joined before decoding, and only year to minute are kept.
            const DateTimeParts p = DecodeDateTime(m.MoveDate + m.MoveTime);
            punches.insert({m.EmpId, m.MoveType, p.year, p.month, p.day, p.hour, p.minute});
        }
    });
    return punches;
}

std::size_t OperationFileCount(const std::filesystem::path& folder, int32_t deviceId)
{
    std::size_t count = 0;
    ForEachOperationFile(folder, deviceId, [&](const std::filesystem::path&) { ++count; });
    return count;
}

} // namespace tarvik::test
