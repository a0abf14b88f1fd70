#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <tuple>

namespace tarvik::test {

// A punch as an operation file keeps it: employee, in/out code, year, month, day, hour, minute.
using SavedPunch = std::tuple<int32_t, int32_t, int, int, int, int, int>;

// Every punch in the device's operation files ("D<id>_....edf") in `folder`; a file that cannot be
// read is left out (tests that care check files whole on their own).
std::multiset<SavedPunch> SavedPunches(const std::filesystem::path& folder, int32_t deviceId);

// How many operation files of the device `folder` holds.
std::size_t OperationFileCount(const std::filesystem::path& folder, int32_t deviceId);

} // namespace tarvik::test
