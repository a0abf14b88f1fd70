#pragma once

#include <vector>

#include "core/EnrollDevice.h"
#include "env/HeldRecords.h"

// Records that an import reads but cannot turn into movements are held, not lost and not in the
// way: pull and push imports hold them alike.
namespace tarvik {

// Why a record is held.
inline constexpr const char* kHeldForPin = "the PIN is not an employee number (digits, at most 2147483647)";
inline constexpr const char* kHeldForMoment = "a date or time that does not exist";

// Appends `held` to the device's held-records file, durable before it returns, and logs one error
// line naming how many and where; nothing for none. Throws when the file cannot be written: the
// records are then neither imported nor held, and whatever holds them must keep them.
void HoldRecords(TEnrollDevice& device, const std::vector<THeldRecord>& held);

} // namespace tarvik
