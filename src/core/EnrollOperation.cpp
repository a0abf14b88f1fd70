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
    const std::string* Text(double value)
    {
        const auto found = texts_.find(value);
        if (found != texts_.end())
            return &found->second;
        if (texts_.size() >= kMostKept)
            return nullptr;
        std::string& text = texts_[value];
        AppendJsonNumber(text, value);
        return &text;
    }

private:
    static constexpr std::size_t kMostKept = 4096;
    std::unordered_map<double, std::string> texts_;
};

} // namespace

std::string TEnrollOperation::AsJSonStr() const
{
    JsonWriter w;
    // A movement takes about 72 bytes; reserving enough avoids regrowing (and copying) a large document.
    w.Reserve(512 + FMovements.size() * 80);
    w.BeginObject();
    w.Key("DeviceId").Integer(DeviceID);
    w.Key("DeviceName").String(DeviceName);
    w.Key("DeviceGuid").String(DeviceGuid);
    w.Key("OperId").Integer(OperId);
    w.Key("OperGuid").String(OperGuid);
    w.Key("OperDate").Number(OperDate);
    w.Key("OperTime").Number(OperTime);
    w.Key("OperUser").Integer(OperUser);
    w.Key("OperHostName").String(OperHostName);
    w.Key("OperTotalEnrolls").Integer(OperTotalEnrolls);
    w.Key("OperFirstMoveDate").Number(OperFirstMoveDate);
    w.Key("OperFirstMoveTime").Number(OperFirstMoveTime);
    w.Key("OperLastMoveDate").Number(OperLastMoveDate);
    w.Key("OperLastMoveTime").Number(OperLastMoveTime);
    w.Key("OperNote").String(OperNote);
    w.Key("Data").BeginArray();
    RepeatedNumbers times;
    for (const TEnrollMovement& m : FMovements) {
        w.BeginObject();
        w.Key("EmpId").Integer(m.EmpId);
        w.Key("MoveType").Integer(m.MoveType);
        w.Key("MoveDate").Number(m.MoveDate);
        if (const std::string* time = times.Text(m.MoveTime))
            w.Key("MoveTime").Raw(*time);
        else
            w.Key("MoveTime").Number(m.MoveTime);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return w.TakeText();
}

bool TEnrollOperation::FromJSonStr(const std::string& JSonStr)
{
    const auto doc = json::Parse(JSonStr);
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
