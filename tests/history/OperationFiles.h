#pragma once
// Operation files as an import writes them, for the tests of what reads them back.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/EnrollMovement.h"

namespace tarvik::test {

struct TOperationSpec {
    int32_t deviceId = 1;
    std::string deviceName;
    int32_t operId = 1;
    double operDateTime = 0; // when the import succeeded
    std::vector<TEnrollMovement> moves;
};

// Writes the operation with the import's own saving into `folder` (ImportedDataDir is set to it)
// and returns the file's path. The header sums the movements up as an import does.
std::string WriteOperationFile(const std::string& folder, const TOperationSpec& spec);

// The movements of one employee, `count` of them a minute apart from 08:00 on `day`, in and out
// in turn.
std::vector<TEnrollMovement> Punches(int32_t empId, double day, int count);

// Reads CSV text as a spreadsheet does (RFC 4180): rows of fields. Each row must end with CR LF.
std::vector<std::vector<std::string>> ReadCsv(std::string_view text);

} // namespace tarvik::test
