/*
 * Finds a device status number in a fixed table of offsets into a GET_FREE_SIZES answer and reads
 * the little-endian value at that offset as a signed count.
 */
#include "sdk/FreeSizes.h"

#include <utility>

#include "sdk/ByteOrder.h"

namespace tarvik::protocol {

namespace {

// Device status numbers and the free-sizes field each one reports.
constexpr std::pair<int32_t, std::size_t> kStatusOffsets[] = {
    {1, free_sizes::kAdministrators},
    {2, free_sizes::kUsers},
    {3, free_sizes::kTemplates},
    {4, free_sizes::kPasswords},
    {5, free_sizes::kOperationRecords},
    {6, free_sizes::kAttendanceRecords},
    {7, free_sizes::kTemplateCapacity},
    {8, free_sizes::kUserCapacity},
    {9, free_sizes::kAttendanceCapacity},
    {10, free_sizes::kRemainingTemplates},
    {11, free_sizes::kRemainingUsers},
    {12, free_sizes::kRemainingRecords},
    {21, free_sizes::kFaces},
    {22, free_sizes::kFaceCapacity},
};

} // namespace

std::optional<int32_t> DeviceStatusValue(std::span<const uint8_t> freeSizes, int32_t status)
{
    // An answer below the minimum size is refused for every status, even one whose offset would
    // fit.
    if (freeSizes.size() < free_sizes::kMinimumSize)
        return std::nullopt;
    for (const auto& [number, offset] : kStatusOffsets) {
        if (number != status)
            continue;
        // Face counts lie past the 80-byte minimum: status 22 reads bytes 88 to 91, so it needs
        // the 92-byte answer.
        if (offset + 4 > freeSizes.size())
            return std::nullopt;
        return static_cast<int32_t>(ReadU32(freeSizes.data() + offset));
    }
    return std::nullopt;
}

} // namespace tarvik::protocol
