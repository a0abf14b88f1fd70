#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EnrollDevice.h"

namespace tarvik {

// The ordered, owning list of configured terminals. Devices are matched by index only; the
// list tells OnDataChange after every add, successful edit and successful delete.
class TEnrollDevicesList {
public:
    using TNotifyEvent = std::function<void(TEnrollDevicesList& sender)>;

    TEnrollDevicesList() = default;
    TEnrollDevicesList(const TEnrollDevicesList&) = delete;
    TEnrollDevicesList& operator=(const TEnrollDevicesList&) = delete;

    TEnrollDevice& AddDevice(int32_t DeviceId_, const std::string& DeviceGuid_, const std::string& DeviceName_,
                             const std::string& DeviceEName_, const std::string& DeviceLocation_,
                             const std::string& DeviceNote_, int32_t DeviceType_, int32_t DeviceMoveType_,
                             int32_t DeviceDiscardMins_, bool DeviceActive, bool DeviceSaveEnrollData_,
                             int32_t DeviceEmptySetting_, int32_t ConnectionType_, const std::string& ComPort_,
                             int32_t BaudRate_, const std::string& IpAddress_, int32_t IpPort_,
                             const std::string& CommPassword_, const std::string& DeviceSerialNo_ = {});
    TEnrollDevice& AddDevice();
    // Every setting is given, the serial number too, so that no change drops it unseen.
    bool EditDevice(int32_t Index, const std::string& DeviceName_, const std::string& DeviceEName_,
                    const std::string& DeviceLocation_, const std::string& DeviceNote_, int32_t DeviceType_,
                    int32_t DeviceMoveType_, int32_t DeviceDiscardMins_, bool DeviceActive, bool DeviceSaveEnrollData_,
                    int32_t DeviceEmptySetting_, int32_t ConnectionType_, const std::string& ComPort_,
                    int32_t BaudRate_, const std::string& IpAddress_, int32_t IpPort_, const std::string& CommPassword_,
                    const std::string& DeviceSerialNo_);
    bool DeleteDevice(int32_t Index);

    // One more than the highest device number, and at least 1.
    int32_t getNewId() const;
    // The index of the device numbered `DeviceId`, or -1 when there is none.
    int32_t IndexOfId(int32_t DeviceId) const;

    // The device list document.
    std::string GetJSonText() const;
    // Replaces the whole list by the devices of a document; false, with the list empty, for a
    // text that is not a device list document.
    bool LoadFromJson(const std::string& JsonText);

    const TNotifyEvent& OnDataChange() const { return FOnDataChange; }
    void SetOnDataChange(TNotifyEvent handler) { FOnDataChange = std::move(handler); }

    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    TEnrollDevice& operator[](int32_t index) { return *FItems[static_cast<std::size_t>(index)]; }
    const TEnrollDevice& operator[](int32_t index) const { return *FItems[static_cast<std::size_t>(index)]; }

private:
    TEnrollDevice& Append(std::unique_ptr<TEnrollDevice> device);
    void DataChanged();

    std::vector<std::unique_ptr<TEnrollDevice>> FItems;
    TNotifyEvent FOnDataChange;
};

} // namespace tarvik
