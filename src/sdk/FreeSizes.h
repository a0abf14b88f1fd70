#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarvik::protocol {

// Byte offsets of the i32 counts in a GET_FREE_SIZES answer.
namespace free_sizes {
inline constexpr std::size_t kUsers = 16;
inline constexpr std::size_t kTemplates = 24;
inline constexpr std::size_t kAttendanceRecords = 32;
inline constexpr std::size_t kOperationRecords = 40;
inline constexpr std::size_t kAdministrators = 48;
inline constexpr std::size_t kPasswords = 52;
inline constexpr std::size_t kTemplateCapacity = 56;
inline constexpr std::size_t kUserCapacity = 60;
inline constexpr std::size_t kAttendanceCapacity = 64;
inline constexpr std::size_t kRemainingTemplates = 68;
inline constexpr std::size_t kRemainingUsers = 72;
inline constexpr std::size_t kRemainingRecords = 76;
inline constexpr std::size_t kFaces = 80;
inline constexpr std::size_t kFaceCapacity = 88;
inline constexpr std::size_t kMinimumSize = 80; // 92 on terminals with face recognition
inline constexpr std::size_t kFaceSize = 92;
} // namespace free_sizes

// The value behind a device status number (6: attendance records, 1 to 12, 21 and 22), read
// from a free-sizes answer; nullopt for a number without a value or an answer too short for it.
std::optional<int32_t> DeviceStatusValue(std::span<const uint8_t> freeSizes, int32_t status);

} // namespace tarvik::protocol
