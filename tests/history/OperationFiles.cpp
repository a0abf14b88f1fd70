/*
 * Builds operation files and test data the way an import would, and parses the CSV that exports
 * produce. WriteOperationFile fills a device's operation the way an import fills it, then saves it
 * with the program's own SaveOperationFile. Punches makes simple movement lists, and ReadCsv
 * checks exported text strictly.
 */
#include "OperationFiles.h"

#include <algorithm>
#include <cmath>

#include "core/EnrollDevice.h"
#include "env/OperationFile.h"
#include "env/Settings.h"

namespace tarvik::test {

std::string WriteOperationFile(const std::string& folder, const TOperationSpec& spec)
{
    // SaveOperationFile writes into this global folder, so it must be set first; it stays set
    // after the call.
    ImportedDataDir = folder;
    TEnrollDevice device(spec.deviceId);
    device.DeviceName = spec.deviceName;
    TEnrollOperation& op = device.EnrollOperation;
    op.OperId = spec.operId;
    // The floor is the date and the fraction is the time, e.g. may7 + 0.5 gives OperDate may7 and
    // OperTime 0.5.
    op.OperDate = std::floor(spec.operDateTime);
    op.OperTime = spec.operDateTime - op.OperDate;
    op.OperTotalEnrolls = static_cast<int32_t>(spec.moves.size());
    for (const TEnrollMovement& move : spec.moves)
        op.AddMovement(move.EmpId, move.MoveType, move.MoveDate, move.MoveTime);
    const auto when = [](const TEnrollMovement& move) { return move.MoveDate + move.MoveTime; };
    // Dates and times are compared as one sum. Among equal values the first is taken as earliest
    // and the last as latest.
    const auto [first, last] = std::minmax_element(spec.moves.begin(), spec.moves.end(),
                                                   [&](const auto& a, const auto& b) { return when(a) < when(b); });
    // With no movements the first and last move fields keep their defaults.
    if (first != spec.moves.end()) {
        op.OperFirstMoveDate = first->MoveDate;
        op.OperFirstMoveTime = first->MoveTime;
        op.OperLastMoveDate = last->MoveDate;
        op.OperLastMoveTime = last->MoveTime;
    }
    std::string fileName;
    SaveOperationFile(device, fileName);
    return fileName;
}

std::vector<TEnrollMovement> Punches(int32_t empId, double day, int count)
{
    std::vector<TEnrollMovement> moves;
    for (int i = 0; i < count; ++i)
        moves.emplace_back(empId, i % 2, day, (8 * 60 + i) / (24.0 * 60));
    return moves;
}

std::vector<std::vector<std::string>> ReadCsv(std::string_view text)
{
    // A row is always open, so the first field has somewhere to go.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote is one literal quote and a single quote closes the
            // field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(std::move(field));
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            rows.back().push_back(std::move(field));
            field.clear();
            rows.emplace_back();
        } else {
            field += c;
        }
    }
    // Text that ends with CR LF leaves an empty open row, which is dropped below. Empty text gives
    // no rows.
    if (!field.empty() || !rows.back().empty())
        return {}; // the last row does not end with CR LF
    rows.pop_back();
    return rows;
}

} // namespace tarvik::test
