#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

#include "sdk/ConnectFailure.h"

namespace tarvik {

// Numbers of GetDeviceStatus: the attendance records the terminal holds, and the room for them.
inline constexpr int32_t kStatusAttendanceRecords = 6;
inline constexpr int32_t kStatusAttendanceCapacity = 9;

// The operations through which device code and the command-line export reach a terminal.
// Results and outputs follow the terminal SDK's shapes: Boolean results, integer and text
// outputs. The machine number arguments are accepted and not needed over the network.
// One object holds at most one connection; a new connect closes the old one.
class TerminalSdk {
public:
    virtual ~TerminalSdk() = default;

    // A stop requested through `stop` makes every dataset transfer of this object give up before
    // its next chunk, so that a long read ends within one answer's wait; the connection then ends
    // as usual.
    virtual void StopTransfersOn(std::stop_token stop) = 0;

    // The communication key sent when the next connection opens (0: none).
    virtual void SetCommPassword(int32_t CommKey) = 0;

    virtual bool Connect_Net(const std::string& IPAdd, int32_t Port) = 0;
    virtual bool Connect_Com(int32_t ComPort, int32_t MachineNumber, int32_t BaudRate) = 0;
    virtual bool Connect_USB(int32_t MachineNumber) = 0;
    virtual void Disconnect() = 0;
    // Why the last connect call failed; None after a success.
    virtual TConnectFailure LastConnectFailure() const = 0;

    // Called on the reading thread after each piece of a log transfer with the bytes received so
    // far and the bytes announced, so that a long read can show its progress; at most once a piece.
    using TransferProgress = std::function<void(uint64_t received, uint64_t total)>;
    virtual void ReportTransferTo(TransferProgress progress) = 0;

    virtual bool GetSerialNumber(int32_t dwMachineNumber, std::string& dwSerialNumber) = 0;
    // dwStatus 6: the attendance records on the terminal.
    virtual bool GetDeviceStatus(int32_t dwMachineNumber, int32_t dwStatus, int32_t& dwValue) = 0;

    // Read the whole attendance log into memory; the fetch calls then hand it out record by
    // record in the terminal's order and return false after the last one.
    virtual bool ReadGeneralLogData(int32_t dwMachineNumber) = 0;
    virtual bool ReadAllSLogData(int32_t dwMachineNumber) = 0;

    virtual bool GetGeneralLogData(int32_t dwMachineNumber, int32_t& dwTMachineNumber, int32_t& dwEnrollNumber,
                                   int32_t& dwEMachineNumber, int32_t& dwVerifyMode, int32_t& dwInOutMode,
                                   int32_t& dwYear, int32_t& dwMonth, int32_t& dwDay, int32_t& dwHour,
                                   int32_t& dwMinute) = 0;
    virtual bool SSR_GetGeneralLogData(int32_t dwMachineNumber, std::string& dwEnrollNumber, int32_t& dwVerifyMode,
                                       int32_t& dwInOutMode, int32_t& dwYear, int32_t& dwMonth, int32_t& dwDay,
                                       int32_t& dwHour, int32_t& dwMinute, int32_t& dwSecond, int32_t& dwWorkCode) = 0;
    virtual bool SSR_GetGeneralLogDataWithMask(int32_t dwMachineNumber, std::string& dwEnrollNumber,
                                               int32_t& dwVerifyMode, int32_t& dwInOutMode, int32_t& dwYear,
                                               int32_t& dwMonth, int32_t& dwDay, int32_t& dwHour, int32_t& dwMinute,
                                               int32_t& dwSecond, int32_t& dwWorkCode, int32_t& dwMask,
                                               std::string& dwTemperature) = 0;

    // The terminal's own enrolment number (its text) of the record that GetGeneralLogData delivered
    // last: the integer delivered is the user's serial (0 when the record has none) where this
    // text is not a decimal number within 2,147,483,647.
    virtual std::string LastEnrollNumberText() const = 0;
    // The seconds of the record that GetGeneralLogData delivered last, which that call leaves out.
    virtual int32_t LastRecordSecond() const { return 0; }

    // Why the last read of the attendance log failed, in a sentence, when the log arrived but
    // could not be taken apart (no record layout gives plausible records; it is shorter than it
    // says), or when a terminal that counts no records could not have its log read to count them;
    // empty otherwise. The terminal keeps such a log: nothing of it was handed out.
    virtual std::string LastLogReadFailure() const { return {}; }

    // Empties the terminal's attendance log.
    virtual bool ClearGLog(int32_t dwMachineNumber) = 0;

    // The terminal's clock: the date and time of day that it stamps punches with (it knows no
    // time zone). A day that no month has is delivered as the terminal holds it.
    virtual bool GetDeviceTime(int32_t dwMachineNumber, int32_t& dwYear, int32_t& dwMonth, int32_t& dwDay,
                               int32_t& dwHour, int32_t& dwMinute, int32_t& dwSecond) = 0;
    virtual bool SetDeviceTime(int32_t dwMachineNumber, int32_t dwYear, int32_t dwMonth, int32_t dwDay, int32_t dwHour,
                               int32_t dwMinute, int32_t dwSecond) = 0;
    // Makes the terminal take up data or settings just changed.
    virtual bool RefreshData(int32_t dwMachineNumber) = 0;
};

} // namespace tarvik
