/*
 * Holds one terminal's settings and the summary of its last operation, and moves them to and from
 * a flat JSON object. SetDeviceData and LoadFromJson both pass their settings through
 * EditDeviceData, so enumeration values are masked to one byte the same way whichever path sets
 * them. SetDeviceData also copies the device's GUID into its operation; LoadFromJson overwrites
 * the operation's summary fields but not its GUID or device name. AddLog is the route by which
 * import lines reach the running log list and its refresh handler.
 */
#include "core/EnrollDevice.h"

#include <memory>

#include "core/JsonReader.h"
#include "core/JsonWriter.h"

namespace tarvik {

// The operation is given DevId at construction; its date and time start at day count 0.
TEnrollDevice::TEnrollDevice(int32_t DevId) : DeviceId(DevId), EnrollOperation(DevId)
{
    // Name and GUID are still empty here, so the operation starts with empty texts.
    EnrollOperation.DeviceName = DeviceName;
    EnrollOperation.DeviceGuid = DeviceGuid;
    EnrollOperation.OperDate = 0.0;
    EnrollOperation.OperTime = 0.0;
}

void TEnrollDevice::SetDeviceData(int32_t DeviceId_, const std::string& DeviceGuid_, const std::string& DeviceName_,
                                  const std::string& DeviceEName_, const std::string& DeviceLocation_,
                                  const std::string& DeviceNote_, int32_t DeviceType_, int32_t DeviceMoveType_,
                                  int32_t DeviceDiscardMins_, bool DeviceActive_, bool DeviceSaveEnrollData_,
                                  int32_t DeviceEmptySetting_, int32_t ConnectionType_, const std::string& ComPort_,
                                  int32_t BaudRate_, const std::string& IpAddress_, int32_t IpPort_,
                                  const std::string& CommPassword_, const std::string& DeviceSerialNo_)
{
    DeviceId = DeviceId_;
    DeviceGuid = DeviceGuid_;
    // Identity is set first, then the shared edit path fills every other setting, the serial
    // number included.
    EditDeviceData(DeviceName_, DeviceEName_, DeviceLocation_, DeviceNote_, DeviceType_, DeviceMoveType_,
                   DeviceDiscardMins_, DeviceActive_, DeviceSaveEnrollData_, DeviceEmptySetting_, ConnectionType_,
                   ComPort_, BaudRate_, IpAddress_, IpPort_, CommPassword_, DeviceSerialNo_);
    // Only the GUID is passed on to the operation; its other fields are left as they were.
    EnrollOperation.DeviceGuid = DeviceGuid;
}

void TEnrollDevice::EditDeviceData(const std::string& DeviceName_, const std::string& DeviceEName_,
                                   const std::string& DeviceLocation_, const std::string& DeviceNote_,
                                   int32_t DeviceType_, int32_t DeviceMoveType_, int32_t DeviceDiscardMins_,
                                   bool DeviceActive_, bool DeviceSaveEnrollData_, int32_t DeviceEmptySetting_,
                                   int32_t ConnectionType_, const std::string& ComPort_, int32_t BaudRate_,
                                   const std::string& IpAddress_, int32_t IpPort_, const std::string& CommPassword_,
                                   const std::string& DeviceSerialNo_)
{
    DeviceName = DeviceName_;
    DeviceEName = DeviceEName_;
    DeviceLocation = DeviceLocation_;
    DeviceNote = DeviceNote_;
    // Only the low byte is kept and it is not checked against the enumerators: 261 (0x105) becomes
    // 5, and a stored 5 stays 5.
    DeviceType = static_cast<TEnrollDevType>(DeviceType_ & 0xFF);
    DeviceMoveType = static_cast<TEnrollDeviceMovesType>(DeviceMoveType_ & 0xFF);
    DeviceDiscardMins = DeviceDiscardMins_;
    DeviceActive = DeviceActive_;
    DeviceSaveEnrollData = DeviceSaveEnrollData_;
    DeviceEmptySetting = DeviceEmptySetting_;
    DeviceConnSettings.ConnectionType = static_cast<TEnrollDevConnectType>(ConnectionType_ & 0xFF);
    DeviceConnSettings.ComPort = ComPort_;
    DeviceConnSettings.BaudRate = BaudRate_;
    DeviceConnSettings.IpAddress = IpAddress_;
    DeviceConnSettings.IpPort = IpPort_;
    DeviceConnSettings.CommPassword = CommPassword_;
    DeviceSerialNo = DeviceSerialNo_;
}

std::string TEnrollDevice::getJSonText() const
{
    const TEnrollOperation& op = EnrollOperation;
    // Keys go out in a fixed order, settings first and then the operation summary; the operation's
    // GUID, its device name and its movements are not written.
    const TEnrollConnectionSettings& cs = DeviceConnSettings;
    JsonWriter w;
    w.BeginObject();
    w.Key("DeviceId").Integer(DeviceId);
    w.Key("DeviceGuid").String(DeviceGuid);
    w.Key("DeviceName").String(DeviceName);
    w.Key("DeviceEName").String(DeviceEName);
    w.Key("DeviceLocation").String(DeviceLocation);
    w.Key("DeviceNote").String(DeviceNote);
    w.Key("DeviceType").Integer(DeviceType);
    w.Key("DeviceMoveType").Integer(DeviceMoveType);
    w.Key("DeviceDiscardMins").Integer(DeviceDiscardMins);
    w.Key("DeviceActive").Boolean(DeviceActive);
    w.Key("DeviceSaveEnrollData").Boolean(DeviceSaveEnrollData);
    w.Key("DeviceEmptySetting").Integer(DeviceEmptySetting);
    w.Key("ConnectionType").Integer(cs.ConnectionType);
    w.Key("ComPort").String(cs.ComPort);
    w.Key("BaudRate").Integer(cs.BaudRate);
    w.Key("IpAddress").String(cs.IpAddress);
    w.Key("IpPort").Integer(cs.IpPort);
    w.Key("CommPassword").String(cs.CommPassword);
    w.Key("OperId").Integer(op.OperId);
    // Dates and times are written as day counts, whole days for dates and fractions of a day for
    // times.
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
    if (!DeviceSerialNo.empty())
        w.Key("DeviceSerialNo").String(DeviceSerialNo);
    w.EndObject();
    return w.TakeText();
}

bool TEnrollDevice::LoadFromJson(const std::string& JsonText)
{
    // Parsing comes first, so nothing is assigned unless the whole text is JSON.
    const auto doc = json::Parse(JsonText);
    if (!doc)
        return false;
    const auto& d = *doc;
    DeviceId = json::ReadInt(d, "DeviceId");
    DeviceGuid = json::ReadText(d, "DeviceGuid");
    // Settings read from the document go through the same edit path, so enumeration bytes are
    // masked just as when an administrator edits them.
    EditDeviceData(json::ReadText(d, "DeviceName"), json::ReadText(d, "DeviceEName"),
                   json::ReadText(d, "DeviceLocation"), json::ReadText(d, "DeviceNote"), json::ReadInt(d, "DeviceType"),
                   json::ReadInt(d, "DeviceMoveType"), json::ReadInt(d, "DeviceDiscardMins"),
                   json::ReadBool(d, "DeviceActive"), json::ReadBool(d, "DeviceSaveEnrollData"),
                   json::ReadInt(d, "DeviceEmptySetting"), json::ReadInt(d, "ConnectionType"),
                   json::ReadText(d, "ComPort"), json::ReadInt(d, "BaudRate"), json::ReadText(d, "IpAddress"),
                   json::ReadInt(d, "IpPort"), json::ReadText(d, "CommPassword"), json::ReadText(d, "DeviceSerialNo"));
    // Only the summary is restored here; unlike SetDeviceData, the device's GUID is not copied
    // into the operation.
    TEnrollOperation& op = EnrollOperation;
    op.OperId = json::ReadInt(d, "OperId");
    op.OperDate = json::ReadDouble(d, "OperDate");
    op.OperTime = json::ReadDouble(d, "OperTime");
    op.OperUser = json::ReadInt(d, "OperUser");
    op.OperHostName = json::ReadText(d, "OperHostName");
    op.OperTotalEnrolls = json::ReadInt(d, "OperTotalEnrolls");
    op.OperFirstMoveDate = json::ReadDouble(d, "OperFirstMoveDate");
    op.OperFirstMoveTime = json::ReadDouble(d, "OperFirstMoveTime");
    op.OperLastMoveDate = json::ReadDouble(d, "OperLastMoveDate");
    op.OperLastMoveTime = json::ReadDouble(d, "OperLastMoveTime");
    op.OperNote = json::ReadText(d, "OperNote");
    return true;
}

void TEnrollDevice::AddLog(const std::string& Text, TEnrollLogType LogType)
{
    if (LogStrings == nullptr)
        return;
    // The text is used twice: as the list's line and inside the log record, which is stamped with
    // the current local time and whose ownership passes to the list.
    LogStrings->Add(Text, std::make_unique<TEnrollLog>(DeviceId, Text, LogType));
    // Called after the add, so a handler that reads LogStrings already sees the new line.
    if (FOnRefreshLog)
        FOnRefreshLog(*this);
}

} // namespace tarvik
