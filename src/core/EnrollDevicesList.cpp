/*
 * Owns the configured terminals in order and writes their document: an object with an empty
 * last_update and a devices array holding each device's own document. Every successful change
 * either goes through Append or ends in DataChanged, so OnDataChange fires once per added, edited
 * or removed device. Loading empties the list and rebuilds it one device at a time, each array
 * element handed back to text and read by the device's own loader.
 */
#include "core/EnrollDevicesList.h"

#include "core/JsonReader.h"
#include "core/JsonWriter.h"

namespace tarvik {

TEnrollDevice& TEnrollDevicesList::AddDevice(int32_t DeviceId_, const std::string& DeviceGuid_,
                                             const std::string& DeviceName_, const std::string& DeviceEName_,
                                             const std::string& DeviceLocation_, const std::string& DeviceNote_,
                                             int32_t DeviceType_, int32_t DeviceMoveType_, int32_t DeviceDiscardMins_,
                                             bool DeviceActive, bool DeviceSaveEnrollData_, int32_t DeviceEmptySetting_,
                                             int32_t ConnectionType_, const std::string& ComPort_, int32_t BaudRate_,
                                             const std::string& IpAddress_, int32_t IpPort_,
                                             const std::string& CommPassword_, const std::string& DeviceSerialNo_)
{
    // Built and filled before it joins the list, so the change notice sees a complete device.
    auto device = std::make_unique<TEnrollDevice>(0);
    device->SetDeviceData(DeviceId_, DeviceGuid_, DeviceName_, DeviceEName_, DeviceLocation_, DeviceNote_, DeviceType_,
                          DeviceMoveType_, DeviceDiscardMins_, DeviceActive, DeviceSaveEnrollData_, DeviceEmptySetting_,
                          ConnectionType_, ComPort_, BaudRate_, IpAddress_, IpPort_, CommPassword_, DeviceSerialNo_);
    return Append(std::move(device));
}

TEnrollDevice& TEnrollDevicesList::AddDevice()
{
    // A device numbered 0 with default settings, for a loader to fill.
    return Append(std::make_unique<TEnrollDevice>(0));
}

bool TEnrollDevicesList::EditDevice(int32_t Index, const std::string& DeviceName_, const std::string& DeviceEName_,
                                    const std::string& DeviceLocation_, const std::string& DeviceNote_,
                                    int32_t DeviceType_, int32_t DeviceMoveType_, int32_t DeviceDiscardMins_,
                                    bool DeviceActive, bool DeviceSaveEnrollData_, int32_t DeviceEmptySetting_,
                                    int32_t ConnectionType_, const std::string& ComPort_, int32_t BaudRate_,
                                    const std::string& IpAddress_, int32_t IpPort_, const std::string& CommPassword_,
                                    const std::string& DeviceSerialNo_)
{
    if (Index < 0 || Index >= Count())
        return false;
    (*this)[Index].EditDeviceData(DeviceName_, DeviceEName_, DeviceLocation_, DeviceNote_, DeviceType_, DeviceMoveType_,
                                  DeviceDiscardMins_, DeviceActive, DeviceSaveEnrollData_, DeviceEmptySetting_,
                                  ConnectionType_, ComPort_, BaudRate_, IpAddress_, IpPort_, CommPassword_,
                                  DeviceSerialNo_);
    DataChanged();
    return true;
}

bool TEnrollDevicesList::DeleteDevice(int32_t Index)
{
    if (Index < 0 || Index >= Count())
        return false;
    // Destroys the device; every device after it moves down one index, so indices held elsewhere
    // no longer match.
    FItems.erase(FItems.begin() + Index);
    DataChanged();
    return true;
}

// Numbers 3 and 7 give 8; an empty list gives 1. A device numbered INT32_MAX is passed over so the
// sum cannot overflow: numbers 5 and INT32_MAX give 6.
int32_t TEnrollDevicesList::getNewId() const
{
    int32_t id = 1;
    for (const auto& device : FItems)
        if (device->DeviceId >= id && device->DeviceId < INT32_MAX)
            id = device->DeviceId + 1;
    return id;
}

// A linear search; with duplicate numbers the first index is returned.
int32_t TEnrollDevicesList::IndexOfId(int32_t DeviceId) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if ((*this)[i].DeviceId == DeviceId)
            return i;
    return -1;
}

std::string TEnrollDevicesList::GetJSonText() const
{
    JsonWriter w;
    w.BeginObject();
    // last_update is always written as an empty text.
    w.Key("last_update").String("");
    w.Key("devices").BeginArray();
    for (const auto& device : FItems)
        w.Raw(device->getJSonText());
    w.EndArray();
    w.EndObject();
    return w.TakeText();
}

bool TEnrollDevicesList::LoadFromJson(const std::string& JsonText)
{
    // Cleared before parsing, so a failed load leaves the list empty; the clear itself sends no
    // change notice, while each device added afterwards sends one.
    FItems.clear();
    const auto doc = json::Parse(JsonText);
    if (!doc || !doc->is_object())
        return false;
    const auto devices = doc->find("devices");
    if (devices == doc->end() || !devices->is_array())
        return false;
    for (const auto& element : *devices)
        AddDevice().LoadFromJson(element.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return true;
}

TEnrollDevice& TEnrollDevicesList::Append(std::unique_ptr<TEnrollDevice> device)
{
    FItems.push_back(std::move(device));
    // Devices live behind unique_ptr, so this reference survives later appends that regrow the
    // vector; it is taken before the notice, so it still names this device even if the handler
    // appends more.
    TEnrollDevice& added = *FItems.back();
    DataChanged();
    return added;
}

void TEnrollDevicesList::DataChanged()
{
    if (FOnDataChange)
        FOnDataChange(*this);
}

} // namespace tarvik
