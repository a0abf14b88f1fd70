#pragma once

#include <cstdint>

namespace tarvik {

// One attendance record read from a terminal: who, what kind, which day, what time of day.
struct TEnrollMovement {
    TEnrollMovement(int32_t AEmpId, int32_t AMoveType, double AMoveDate, double AMoveTime)
        : EmpId(AEmpId), MoveType(AMoveType), MoveDate(AMoveDate), MoveTime(AMoveTime)
    {
    }

    int32_t EmpId;    // the employee's number on the terminal
    int32_t MoveType; // the terminal's in/out code
    double MoveDate;  // whole day count
    double MoveTime;  // fraction of a day
};

} // namespace tarvik
