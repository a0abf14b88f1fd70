#include "device/PushConnection.h"

#include <arpa/inet.h>
#include <cstring>

#include "push/PushFiles.h"
#include "sys/File.h"
#include "sys/SystemError.h"

namespace tarvik {

bool PushTerminalHeard(int32_t DeviceId)
{
    const auto heard = push::LastHeard(push::PushFolderPath(), DeviceId);
    return heard && std::chrono::system_clock::now() - *heard <= kPushHeardWithin;
}

bool PushSpoolReadable(int32_t DeviceId)
{
    try {
        return sys::File::Open(push::SpoolFile(push::PushFolderPath(), DeviceId), sys::OpenMode::Read).IsOpen();
    } catch (const sys::ESystemError&) {
        return false;
    }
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

std::optional<std::string> PushTerminalAddress(const std::string& text)
{
    char written[INET6_ADDRSTRLEN] = {};
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return inet_ntop(AF_INET, &v4, written, sizeof written);
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1)
        return std::nullopt;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
        return inet_ntop(AF_INET, &v4, written, sizeof written);
    }
    return inet_ntop(AF_INET6, &v6, written, sizeof written);
}

} // namespace tarvik
