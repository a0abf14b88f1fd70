#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/EnrollMovement.h"

namespace tarvik {

// The fewest records that an import takes: a terminal (or spool) holding fewer keeps them until
// it holds more.
inline constexpr int32_t kFewestRecordsToImport = 5;

// One import from one terminal: a header that names the device and the operation and sums up
// the import, and its movements in the order they were added (owned).
class TEnrollOperation {
public:
    explicit TEnrollOperation(int32_t DevId) : DeviceID(DevId) {}

    void AddMovement(int32_t EmpId, int32_t MoveType, double MoveDate, double MoveTime)
    {
        FMovements.emplace_back(EmpId, MoveType, MoveDate, MoveTime);
    }
    void ClearMovements() { FMovements.clear(); }
    void ReserveMovements(std::size_t count) { FMovements.reserve(count); }

    std::size_t Count() const { return FMovements.size(); }
    const TEnrollMovement& operator[](std::size_t index) const { return FMovements[index]; }
    const std::vector<TEnrollMovement>& Movements() const { return FMovements; }

    // The operation document.
    std::string AsJSonStr() const;
    // The same document in pieces, in order: a piece is handed to `sink` once it holds at least
    // `pieceBytes` bytes, and always ends after a movement, so no character is split. The sink
    // may take the piece's text away; the piece is emptied after each call.
    using TDocumentSink = std::function<void(std::string& piece)>;
    void WriteJSon(const TDocumentSink& sink, std::size_t pieceBytes) const;
    // Every text the document holds; all else in it is ASCII.
    std::array<std::string_view, 5> Texts() const { return {DeviceName, DeviceGuid, OperGuid, OperHostName, OperNote}; }
    // Reads an operation document: the header by name, then the movements of "Data" after those
    // already held. False for a text that is not JSON (nothing changes) or without a "Data"
    // array (the header is read all the same).
    bool FromJSonStr(const std::string& JSonStr);

    int32_t DeviceID = 0;
    std::string DeviceName;
    std::string DeviceGuid;
    int32_t OperId = 0;
    std::string OperGuid;
    double OperDate = 0;
    double OperTime = 0;
    int32_t OperUser = 0;
    std::string OperHostName;
    int32_t OperTotalEnrolls = 0;
    double OperFirstMoveDate = 0;
    double OperFirstMoveTime = 0;
    double OperLastMoveDate = 0;
    double OperLastMoveTime = 0;
    std::string OperNote;

private:
    std::vector<TEnrollMovement> FMovements;
};

} // namespace tarvik
