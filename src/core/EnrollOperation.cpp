/*
 * Writes an operation, its summary and its movements, as one JSON document, either whole or handed
 * out in pieces, and reads such a document back. Both writers share WriteDocument, so they produce
 * the same text and differ only in what runs after each movement. Movement times pass through
 * RepeatedNumbers, which formats each distinct value once. FromJSonStr sets the summary fields and
 * then appends movements through AddMovement.
 */
#include "core/EnrollOperation.h"

#include "core/JsonReader.h"
#include "core/JsonWriter.h"

#include <unordered_map>

namespace tarvik {

namespace {

// Times of day repeat (terminals stamp whole minutes) and writing a fraction is costly, so each
// distinct one is written once; past a bound, further values are written as they come.
class RepeatedNumbers {
public:
    // The stored text of a value seen before; null once 4096 distinct values are kept, so the
    // caller formats it itself and the cache stops growing.
    const std::string* Text(double value)
    {
        const auto found = texts_.find(value);
        if (found != texts_.end())
            return &found->second;
        if (texts_.size() >= kMostKept)
            return nullptr;
        // operator[] creates the entry, and the returned pointer stays valid because unordered_map
        // keeps element addresses across rehashing.
        std::string& text = texts_[value];
        AppendJsonNumber(text, value);
        return &text;
    }

private:
    static constexpr std::size_t kMostKept = 4096;
    std::unordered_map<double, std::string> texts_;
};

// Writes the document; `afterMovement` is called after each movement.
template <typename AfterMovement>
void WriteDocument(const TEnrollOperation& op, JsonWriter& w, AfterMovement afterMovement)
{
    w.BeginObject();
    w.Key("DeviceId").Integer(op.DeviceID);
    w.Key("DeviceName").String(op.DeviceName);
    w.Key("DeviceGuid").String(op.DeviceGuid);
    w.Key("OperId").Integer(op.OperId);
    w.Key("OperGuid").String(op.OperGuid);
    w.Key("OperDate").Number(op.OperDate);
    w.Key("OperTime").Number(op.OperTime);
    w.Key("OperUser").Integer(op.OperUser);
    w.Key("OperHostName").String(op.OperHostName);
    w.Key("OperTotalEnrolls").Integer(op.OperTotalEnrolls);
    w.Key("OperFirstMoveDate").Number(op.OperFirstMoveDate);
    w.Key("OperFirstMoveTime").Number(op.OperFirstMoveTime);
    w.Key("OperLastMoveDate").Number(op.OperLastMoveDate);
    w.Key("OperLastMoveTime").Number(op.OperLastMoveTime);
    w.Key("OperNote").String(op.OperNote);
    w.Key("Data").BeginArray();
    RepeatedNumbers times;
    for (const TEnrollMovement& m : op.Movements()) {
        w.BeginObject();
        w.Key("EmpId").Integer(m.EmpId);
        w.Key("MoveType").Integer(m.MoveType);
        w.Key("MoveDate").Number(m.MoveDate);
        // Raw writes the cached text as it is; past the bound the pointer is null and the value is
        // written by Number.
        if (const std::string* time = times.Text(m.MoveTime))
            w.Key("MoveTime").Raw(*time);
        else
            w.Key("MoveTime").Number(m.MoveTime);
        w.EndObject();
        // Runs only once a movement object is closed, so a piece is never cut inside a movement.
        afterMovement();
    }
    w.EndArray();
    w.EndObject();
}

} // namespace

std::string TEnrollOperation::AsJSonStr() const
{
    JsonWriter w;
    // A movement takes about 72 bytes; reserving enough avoids regrowing (and copying) a large document.
    w.Reserve(512 + FMovements.size() * 80);
    // Nothing happens between movements: the whole document stays in one buffer.
    WriteDocument(*this, w, [] {});
    return w.TakeText();
}

void TEnrollOperation::WriteJSon(const TDocumentSink& sink, std::size_t pieceBytes) const
{
    JsonWriter w;
    // piece is the writer's own buffer, so clearing it after each hand-over keeps only the unsent
    // text. Size is checked after whole movements, so a piece can pass pieceBytes by one movement,
    // and the first piece also carries the summary.
    std::string& piece = w.Buffer();
    const auto handOver = [&] {
        sink(piece);
        piece.clear();
    };
    WriteDocument(*this, w, [&] {
        if (piece.size() >= pieceBytes)
            handOver();
    });
    // Hands over the rest, which always holds at least the closing bracket and brace.
    handOver();
}

bool TEnrollOperation::FromJSonStr(const std::string& JSonStr)
{
    const auto doc = json::Parse(JSonStr);
    // The summary is assigned before Data is checked, so a document without a Data array returns
    // false with the summary already replaced.
    if (!doc)
        return false;
    DeviceID = json::ReadInt(*doc, "DeviceId");
    DeviceName = json::ReadText(*doc, "DeviceName");
    DeviceGuid = json::ReadText(*doc, "DeviceGuid");
    OperId = json::ReadInt(*doc, "OperId");
    OperGuid = json::ReadText(*doc, "OperGuid");
    OperDate = json::ReadDouble(*doc, "OperDate");
    OperTime = json::ReadDouble(*doc, "OperTime");
    OperUser = json::ReadInt(*doc, "OperUser");
    OperHostName = json::ReadText(*doc, "OperHostName");
    OperTotalEnrolls = json::ReadInt(*doc, "OperTotalEnrolls");
    OperFirstMoveDate = json::ReadDouble(*doc, "OperFirstMoveDate");
    OperFirstMoveTime = json::ReadDouble(*doc, "OperFirstMoveTime");
    OperLastMoveDate = json::ReadDouble(*doc, "OperLastMoveDate");
    OperLastMoveTime = json::ReadDouble(*doc, "OperLastMoveTime");
    OperNote = json::ReadText(*doc, "OperNote");

    const auto data = doc->find("Data");
    if (data == doc->end() || !data->is_array())
        return false;
    // Movements are added to those already held, not put in their place.
    FMovements.reserve(FMovements.size() + data->size());
    for (const auto& item : *data) {
        const double moveDate = json::ReadDouble(item, "MoveDate");
        const double moveTime = json::ReadDouble(item, "MoveTime");
        const int32_t moveType = json::ReadInt(item, "MoveType");
        AddMovement(json::ReadInt(item, "EmpId"), moveType, moveDate, moveTime);
    }
    return true;
}

} // namespace tarvik
