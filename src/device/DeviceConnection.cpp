/*
 * Connects a device object to its terminal through the shared SDK object and logs each step.
 * ConnectStandard and ConnectZKVer3 both run Connect and differ only in the wording table they
 * pass. CheckConnection chooses the push receiver or a connect routine by device kind, then always
 * disconnects and stores the result on the device. TestConnection builds a temporary device from
 * raw settings and connects it. While still connected, it reads the record count, the capacity and
 * the clock drift, then disconnects. Connect has to run first: it sets FFingerPrintDevID, the
 * machine number every later SDK call uses.
 */
#include "device/DeviceConnection.h"

#include <string_view>

#include "device/DecimalText.h"
#include "device/DeviceClock.h"
#include "device/PushConnection.h"
#include "device/SharedSdk.h"

namespace tarvik {

namespace {

// The connecting lines are Before + name + After + port or address.
struct ConnectWording {
    std::string_view serialBefore, serialAfter;
    std::string_view networkBefore, networkAfter;
    std::string_view usbBefore, usbAfter;
    std::string_view success, failure; // followed by the name
};

// Field order follows ConnectWording: the serial, network and USB pairs first, then success and
// failure.
constexpr ConnectWording kStandardWording{
    "Connecting device : ",
    "  By serial cable : ",
    " Connecting device : ",
    " By network : ",
    " Connecting_device : ",
    " By USB port : ",
    " Connection successfully with : ",
    " Error connection with device : ",
};

constexpr ConnectWording kZKVer3Wording{
    "Connecting_device: ",
    " By_serial_cable: ", //
    "Connecting_device: ",
    " By_network): ", //
    "Connecting_device: ",
    " USB_port: ", //
    "Connection_successfully_with: ",
    "Error_connection_with_device: ",
};

// Reserving the summed sizes lets the four appends share one allocation; for example, before +
// "Gate" + after + "3" yields a single line for serial port 3.
std::string Joined(std::string_view before, const std::string& name, std::string_view after, const std::string& value)
{
    std::string line;
    line.reserve(before.size() + name.size() + after.size() + value.size());
    line.append(before).append(name).append(after).append(value);
    return line;
}

// The result starts as ecrTimeout and becomes ecrOk only when a connect call succeeds. A
// connection type with no case here, push included, makes no connect call and still logs the
// failure line.
TEnrollDevConnectResult Connect(TEnrollDevice& device, const ConnectWording& wording)
{
    // Cleared first so that a failed connect never leaves an earlier terminal's serial number
    // behind.
    device.DeviceSerial.clear();
    TerminalSdk& sdk = CreateSharedSdk();
    const TEnrollConnectionSettings& cs = device.DeviceConnSettings;
    // The IP port becomes the machine number for every connection type, not only the network one.
    device.FFingerPrintDevID = cs.IpPort;
    TEnrollDevConnectResult result = ecrTimeout;
    if (!IsBlank(cs.CommPassword))
        sdk.SetCommPassword(DecimalOr(cs.CommPassword, 0));

    bool connected = false;
    bool attempted = true;
    switch (cs.ConnectionType) {
    case edcSerial:
        device.AddLog(Joined(wording.serialBefore, device.DeviceName, wording.serialAfter, cs.ComPort), eltNormal);
        // A ComPort that is not decimal falls back to port 1; the 1 passed after it is the machine
        // number.
        connected = sdk.Connect_Com(DecimalOr(cs.ComPort, 1), 1, cs.BaudRate);
        break;
    case edcEtherNet:
        device.AddLog(Joined(wording.networkBefore, device.DeviceName, wording.networkAfter, cs.IpAddress), eltNormal);
        connected = sdk.Connect_Net(cs.IpAddress, device.FFingerPrintDevID);
        break;
    case edcUSB:
        device.AddLog(Joined(wording.usbBefore, device.DeviceName, wording.usbAfter, cs.ComPort), eltNormal);
        connected = sdk.Connect_USB(DecimalOr(cs.ComPort, 1));
        break;
    default:
        attempted = false;
        break;
    }
    if (attempted && connected) {
        result = ecrOk;
        device.AddLog(std::string(wording.success) + device.DeviceName, eltOk);
        // The serial number is read only on this success path, so after a failure DeviceSerial
        // stays empty.
        sdk.GetSerialNumber(device.FFingerPrintDevID, device.DeviceSerial);
    } else {
        device.AddLog(std::string(wording.failure) + device.DeviceName, eltError);
    }
    device.FConnected = result == ecrOk;
    return result;
}

} // namespace

bool HasConnectRoutine(TEnrollDevType type)
{
    return type == edtFingerPrint || type == edtFingerPrintColored || type == edtZKVer3;
}

TEnrollDevConnectResult ConnectStandard(TEnrollDevice& device)
{
    return Connect(device, kStandardWording);
}

TEnrollDevConnectResult ConnectZKVer3(TEnrollDevice& device)
{
    return Connect(device, kZKVer3Wording);
}

void DisconnectDevice(TEnrollDevice& device)
{
    // Push devices never opened an SDK connection, so there is nothing to close for them.
    if (HasConnectRoutine(device.DeviceType) && device.DeviceConnSettings.ConnectionType != edcPush) {
        if (TerminalSdk* sdk = SharedSdk())
            sdk->Disconnect();
    }
    // This relies on FConnected still holding the last connect's outcome; CheckConnection sets it
    // just before calling here.
    if (device.FConnected)
        device.AddLog("Disconnect_from : " + device.DeviceName, eltNormal);
}

TEnrollDevConnectResult CheckConnection(TEnrollDevice& device)
{
    TEnrollDevConnectResult result = ecrUnknown;
    if (device.DeviceConnSettings.ConnectionType == edcPush) {
        // The receiver's record of a terminal that sends its own records answers for it.
        result = ConnectPush(device);
    } else {
        switch (device.DeviceType) {
        case edtFingerPrint:
        case edtFingerPrintColored:
            result = ConnectStandard(device);
            break;
        case edtZKVer3:
            result = ConnectZKVer3(device);
            break;
        default:
            break;
        }
    }
    // Set here as well because the push path and the default path (ecrUnknown) never pass through
    // Connect.
    device.FConnected = result == ecrOk;
    DisconnectDevice(device);
    device.LastConnectStatus = result;
    return result;
}

TConnectionTest TestConnection(TEnrollDevType DeviceType, TEnrollDevConnectType ConnectionType,
                               const std::string& ComPort, int BaudRate, const std::string& IpAddress, int IpPort,
                               const std::string& CommPassword, int32_t DeviceId, const std::string& DeviceSerialNo)
{
    TConnectionTest test;
    TEnrollDevice device(DeviceId);
    device.DeviceType = DeviceType;
    device.DeviceConnSettings = {ConnectionType, ComPort, BaudRate, IpAddress, IpPort, CommPassword};
    device.DeviceSerialNo = DeviceSerialNo;
    if (ConnectionType == edcPush) {
        // The receiver's record answers; a terminal not heard lately is silent.
        test.connected = CheckConnection(device) == ecrOk;
        test.serial = device.DeviceSerial;
        test.failure = test.connected ? TConnectFailure::None : TConnectFailure::NoAnswer;
        return test;
    }
    if (!HasConnectRoutine(DeviceType)) {
        test.failure = TConnectFailure::NotReachable;
        return test;
    }
    // The choice mirrors CheckConnection's switch, with every other kind that connects taking the
    // standard wording.
    test.connected = (DeviceType == edtZKVer3 ? ConnectZKVer3(device) : ConnectStandard(device)) == ecrOk;
    TerminalSdk& sdk = CreateSharedSdk();
    if (test.connected) {
        const int32_t machine = device.FFingerPrintDevID;
        test.serial = device.DeviceSerial;
        int32_t value = 0;
        if (sdk.GetDeviceStatus(machine, kStatusAttendanceRecords, value))
            test.records = value;
        if (sdk.GetDeviceStatus(machine, kStatusAttendanceCapacity, value))
            test.capacity = value;
        // The drift is read while the connection is still open, against the process's local time.
        test.drift = ReadClockDrift(sdk, machine, LocalNow);
    } else {
        // The SDK's reason is read only after a failed connect, before DisconnectDevice runs.
        test.failure = sdk.LastConnectFailure();
    }
    DisconnectDevice(device);
    return test;
}

} // namespace tarvik
