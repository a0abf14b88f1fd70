#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/EnrollLog.h"
#include "core/EnrollOperation.h"
#include "core/LogStrings.h"

namespace tarvik {

// Enumerations are kept in one byte each and never checked against their range: a stored 7 stays 7.
enum TEnrollDevType : uint8_t { edtFingerPrint, edtHandPunch, edtFingerPrintColored, edtZKVer3 };
// edcPush: the terminal sends its records to the receiver itself and is known by its serial number.
enum TEnrollDevConnectType : uint8_t { edcSerial, edcEtherNet, edcUSB, edcPush };
enum TEnrollDeviceMovesType : uint8_t { emtAuto, emtFromDevice, emtCheckIn, emtCheckOut };
enum TEnrollDevConnectResult : uint8_t {
    ecrUnknown,
    ecrOk,
    ecrTimeout,
    ecrComportUsed,
    ecrComportError,
    ecrIpPortUsed,
    ecrIpError
};

// Values of DeviceEmptySetting. Any other value (0 among them) leaves the terminal's log and
// imports it whole each time, as readers that know only 0 and 1 do.
inline constexpr int32_t kEmptyLogAfterImport = 1;  // emptied once its records are saved
inline constexpr int32_t kImportNewRecordsOnly = 2; // kept; each import saves what no earlier one did

struct TEnrollConnectionSettings {
    TEnrollDevConnectType ConnectionType = edcSerial;
    std::string ComPort;
    int32_t BaudRate = 0;
    std::string IpAddress;
    int32_t IpPort = 0;
    std::string CommPassword; // as the administrator typed it
};

class TEnrollDevice;

using TEnrollProgress = std::function<void(int32_t TotalParts, int32_t Partscomplete)>;
using TEnrollLogRefresh = std::function<void(TEnrollDevice& sender)>;
using TOnImportFinish = std::function<void(TEnrollDevice& device, bool Success)>;

// One configured attendance terminal: identity, how to reach it, the state of its last
// connection and the operation its imports fill. Connecting and importing live in the device
// library, which works on the fields below.
class TEnrollDevice {
public:
    explicit TEnrollDevice(int32_t DevId);
    TEnrollDevice(const TEnrollDevice&) = delete;
    TEnrollDevice& operator=(const TEnrollDevice&) = delete;

    void SetDeviceData(int32_t DeviceId_, const std::string& DeviceGuid_, const std::string& DeviceName_,
                       const std::string& DeviceEName_, const std::string& DeviceLocation_,
                       const std::string& DeviceNote_, int32_t DeviceType_, int32_t DeviceMoveType_,
                       int32_t DeviceDiscardMins_, bool DeviceActive_, bool DeviceSaveEnrollData_,
                       int32_t DeviceEmptySetting_, int32_t ConnectionType_, const std::string& ComPort_,
                       int32_t BaudRate_, const std::string& IpAddress_, int32_t IpPort_,
                       const std::string& CommPassword_, const std::string& DeviceSerialNo_ = {});
    // The serial number is not optional here: a change that left it out would drop a push
    // device's serial number.
    void EditDeviceData(const std::string& DeviceName_, const std::string& DeviceEName_,
                        const std::string& DeviceLocation_, const std::string& DeviceNote_, int32_t DeviceType_,
                        int32_t DeviceMoveType_, int32_t DeviceDiscardMins_, bool DeviceActive_,
                        bool DeviceSaveEnrollData_, int32_t DeviceEmptySetting_, int32_t ConnectionType_,
                        const std::string& ComPort_, int32_t BaudRate_, const std::string& IpAddress_, int32_t IpPort_,
                        const std::string& CommPassword_, const std::string& DeviceSerialNo_);

    // The device document: settings and the summary of the last operation, no movements.
    std::string getJSonText() const;
    // False for a text that is not JSON, and the device is unchanged.
    bool LoadFromJson(const std::string& JsonText);

    // Appends a line with its log record to LogStrings and tells FOnRefreshLog; without a log
    // list the line is dropped.
    void AddLog(const std::string& Text, TEnrollLogType LogType);

    const TOnImportFinish& OnImportFinish() const { return FOnImportFinish; }
    void SetOnImportFinish(TOnImportFinish handler) { FOnImportFinish = std::move(handler); }

    // State of a connection and an import in progress, kept by the device library.
    int32_t FFingerPrintDevID = 0;
    TEnrollProgress FOnImportProgress;
    TEnrollLogRefresh FOnRefreshLog;
    bool FConnected = false;

    int32_t DeviceId;
    std::string DeviceGuid;
    std::string DeviceName;
    std::string DeviceEName;
    TEnrollDevType DeviceType = edtFingerPrint;
    bool DeviceActive = false;
    std::string DeviceLocation;
    std::string DeviceNote;
    std::string DeviceSerial; // filled by a connection; not stored
    TEnrollConnectionSettings DeviceConnSettings;
    TEnrollDeviceMovesType DeviceMoveType = emtAuto;
    int32_t DeviceDiscardMins = 0;
    bool DeviceSaveEnrollData = false;
    TEnrollDevConnectResult LastConnectStatus = ecrUnknown; // not stored
    TEnrollOperation EnrollOperation;
    TLogStrings* LogStrings = nullptr; // the running import's log list, not owned
    int32_t DeviceEmptySetting = 0;    // kEmptyLogAfterImport, kImportNewRecordsOnly, else: leave the log
    // The serial number by which a terminal that sends its own records is recognised (edcPush);
    // kept in the document after the other members, and only when set, so older readers ignore it.
    std::string DeviceSerialNo;

private:
    TOnImportFinish FOnImportFinish;
};

} // namespace tarvik
