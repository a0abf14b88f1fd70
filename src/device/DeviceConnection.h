#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/EnrollDevice.h"
#include "sdk/ConnectFailure.h"

// Connecting a device object to its terminal through the shared SDK object, with the log lines
// of each step (through TEnrollDevice::AddLog, so they reach a list only while one is attached).
namespace tarvik {

// Whether devices of this kind connect at all (the others are never imported).
bool HasConnectRoutine(TEnrollDevType type);

// Connects and disconnects once: ecrOk when the terminal answers, ecrTimeout when it does not,
// ecrUnknown (without any SDK call) for a kind that never connects. A device whose terminal sends
// its own records is not called: ConnectPush answers for it. Sets FConnected and LastConnectStatus.
TEnrollDevConnectResult CheckConnection(TEnrollDevice& device);

// The connect routines of the device kinds; they differ only in the wording of their lines.
// Each empties DeviceSerial, sets FFingerPrintDevID to the IP port, connects as
// ConnectionType says, reads the serial number after a success, and sets FConnected.
// ecrOk or ecrTimeout; an SDK object that cannot be made is an error for the caller.
TEnrollDevConnectResult ConnectStandard(TEnrollDevice& device);
TEnrollDevConnectResult ConnectZKVer3(TEnrollDevice& device);

// Closes the shared SDK object's connection (for a kind that connects) and, when the last
// connect succeeded, logs "Disconnect_from : " + the name. FConnected stays as it is.
void DisconnectDevice(TEnrollDevice& device);

// What a connection test found.
struct TConnectionTest {
    bool connected = false;
    TConnectFailure failure = TConnectFailure::None; // why not, when not connected
    std::string serial;
    // The attendance records the terminal holds and the room it has for them, when it told.
    std::optional<int32_t> records, capacity;
    // The terminal's clock minus the computer's local time, when it could be read.
    std::optional<std::chrono::seconds> drift;
};

// Whether a terminal answers to these settings, why not, and what it tells of itself. A push
// terminal is known by its device's number and serial number, which the receiver's record of its
// last request is kept under; it tells nothing more. No log line is written anywhere.
TConnectionTest TestConnection(TEnrollDevType DeviceType, TEnrollDevConnectType ConnectionType,
                               const std::string& ComPort, int BaudRate, const std::string& IpAddress, int IpPort,
                               const std::string& CommPassword, int32_t DeviceId, const std::string& DeviceSerialNo);

} // namespace tarvik
