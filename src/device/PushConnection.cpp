/*
 * Tells whether a push device counts as connected from when the receiver's folder last heard its
 * terminal, and whether its spool file opens for reading. It also turns a configured terminal
 * address into the form the receiver records. ConnectPush builds on PushTerminalHeard and logs
 * through the device.
 */
#include "device/PushConnection.h"

#include <algorithm>
#include <cctype>

#include <asio/ip/address.hpp>

#include "push/PushFiles.h"
#include "sys/File.h"
#include "sys/SystemError.h"

namespace tarvik {

bool PushTerminalHeard(int32_t DeviceId)
{
    const auto heard = push::LastHeard(push::PushFolderPath(), DeviceId);
    // An empty result means never heard; a time exactly kPushHeardWithin old still counts.
    return heard && std::chrono::system_clock::now() - *heard <= kPushHeardWithin;
}

bool PushSpoolReadable(int32_t DeviceId)
{
    try {
        // A spool that is missing or cannot be opened throws ESystemError, answered as false.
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
    // An empty DeviceSerialNo fails without asking the receiver, and DeviceSerial then stays
    // cleared.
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
    // The characters of numeric addresses only: Windows' own reading of an address lets blanks
    // and scope names through, which no caller's address has.
    const bool numeric = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == ':';
    });
    asio::error_code error;
    // make_address reports a failure through `error` rather than throwing.
    const asio::ip::address address = numeric ? asio::ip::make_address(text, error) : asio::ip::address();
    // An IPv4 address only in its one full form (Windows reads "10.0.0" as 10.0.0.0, and
    // "10.0.0.7:8081" as 10.0.0.7).
    if (!numeric || error || (address.is_v4() && address.to_string() != text))
        return std::nullopt;
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

} // namespace tarvik
