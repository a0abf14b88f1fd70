#include "device/PushConnection.h"

#include "push/PushFiles.h"

namespace tarvik {

bool PushTerminalHeard(int32_t DeviceId)
{
    const auto heard = push::LastHeard(push::PushFolderPath(), DeviceId);
    return heard && std::chrono::system_clock::now() - *heard <= kPushHeardWithin;
}

TEnrollDevConnectResult ConnectPush(TEnrollDevice& device)
{
    device.DeviceSerial.clear();
    device.AddLog(" Connecting device : " + device.DeviceName + " By push receiver : " + device.DeviceSerialNo,
                  eltNormal);
    device.FConnected = !device.DeviceSerialNo.empty() && PushTerminalHeard(device.DeviceId);
    if (!device.FConnected) {
        device.AddLog(" Error connection with device : " + device.DeviceName, eltError);
        return ecrTimeout;
    }
    device.DeviceSerial = device.DeviceSerialNo;
    device.AddLog(" Connection successfully with : " + device.DeviceName, eltOk);
    return ecrOk;
}

} // namespace tarvik
