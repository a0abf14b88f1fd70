/*
 * Wraps a terminal SDK object and forwards every call to it, returning its result unchanged, while
 * most calls are first appended as a text line to a list shared with the test. Notes are written
 * before forwarding, so the list keeps the order in which device code made its calls. The stop and
 * progress hooks and the Last... queries are forwarded without a note. Record fetches, made once
 * per log record, go through a collapsing step, so a run of them shows as one entry.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/TerminalSdk.h"

namespace tarvik::test {

// Passes every call on to a real SDK object and notes it as "Name(arguments)", so that a test
// can see which calls device code made and with which numbers.
class RecordingSdk : public TerminalSdk {
public:
    // The wrapper owns the inner SDK. The calls list is shared, so the test can keep its copy and
    // read it after this wrapper is destroyed.
    RecordingSdk(std::unique_ptr<TerminalSdk> inner, std::shared_ptr<std::vector<std::string>> calls)
        : inner_(std::move(inner)), calls_(std::move(calls))
    {
    }

    // Forwarded without a note, as are the progress hook and the Last... queries below.
    void StopTransfersOn(std::stop_token stop) override { inner_->StopTransfersOn(std::move(stop)); }
    void SetCommPassword(int32_t CommKey) override
    {
        // The key is written in decimal, so a test can check which password was sent, e.g.
        // SetCommPassword(0).
        Note("SetCommPassword(" + std::to_string(CommKey) + ")");
        inner_->SetCommPassword(CommKey);
    }
    bool Connect_Net(const std::string& IPAdd, int32_t Port) override
    {
        // Address and port are joined by a comma with no space between them.
        Note("Connect_Net(" + IPAdd + "," + std::to_string(Port) + ")");
        return inner_->Connect_Net(IPAdd, Port);
    }
    bool Connect_Com(int32_t ComPort, int32_t MachineNumber, int32_t BaudRate) override
    {
        Note("Connect_Com(" + std::to_string(ComPort) + "," + std::to_string(MachineNumber) + "," +
             std::to_string(BaudRate) + ")");
        return inner_->Connect_Com(ComPort, MachineNumber, BaudRate);
    }
    bool Connect_USB(int32_t MachineNumber) override
    {
        Note("Connect_USB(" + std::to_string(MachineNumber) + ")");
        return inner_->Connect_USB(MachineNumber);
    }
    void Disconnect() override
    {
        Note("Disconnect()");
        inner_->Disconnect();
    }
    TConnectFailure LastConnectFailure() const override { return inner_->LastConnectFailure(); }
    void ReportTransferTo(TransferProgress progress) override { inner_->ReportTransferTo(std::move(progress)); }
    bool GetSerialNumber(int32_t m, std::string& serial) override
    {
        // Only the machine number goes into the entry; the serial read back is not noted.
        Note("GetSerialNumber(" + std::to_string(m) + ")");
        return inner_->GetSerialNumber(m, serial);
    }
    bool GetDeviceStatus(int32_t m, int32_t status, int32_t& value) override
    {
        Note("GetDeviceStatus(" + std::to_string(m) + "," + std::to_string(status) + ")");
        return inner_->GetDeviceStatus(m, status, value);
    }
    bool ReadGeneralLogData(int32_t m) override
    {
        Note("ReadGeneralLogData(" + std::to_string(m) + ")");
        return inner_->ReadGeneralLogData(m);
    }
    bool ReadAllSLogData(int32_t m) override
    {
        Note("ReadAllSLogData(" + std::to_string(m) + ")");
        return inner_->ReadAllSLogData(m);
    }
    bool GetGeneralLogData(int32_t m, int32_t& t, int32_t& enroll, int32_t& e, int32_t& verify, int32_t& inOut,
                           int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute) override
    {
        // Goes through NoteFetch, so a log of many records adds one entry per run of fetches
        // rather than one per record; the values read back are not noted.
        NoteFetch("GetGeneralLogData", m);
        return inner_->GetGeneralLogData(m, t, enroll, e, verify, inOut, year, month, day, hour, minute);
    }
    bool SSR_GetGeneralLogData(int32_t m, std::string& enroll, int32_t& verify, int32_t& inOut, int32_t& year,
                               int32_t& month, int32_t& day, int32_t& hour, int32_t& minute, int32_t& second,
                               int32_t& workCode) override
    {
        NoteFetch("SSR_GetGeneralLogData", m);
        return inner_->SSR_GetGeneralLogData(m, enroll, verify, inOut, year, month, day, hour, minute, second,
                                             workCode);
    }
    bool SSR_GetGeneralLogDataWithMask(int32_t m, std::string& enroll, int32_t& verify, int32_t& inOut, int32_t& year,
                                       int32_t& month, int32_t& day, int32_t& hour, int32_t& minute, int32_t& second,
                                       int32_t& workCode, int32_t& mask, std::string& temperature) override
    {
        NoteFetch("SSR_GetGeneralLogDataWithMask", m);
        return inner_->SSR_GetGeneralLogDataWithMask(m, enroll, verify, inOut, year, month, day, hour, minute, second,
                                                     workCode, mask, temperature);
    }
    std::string LastEnrollNumberText() const override { return inner_->LastEnrollNumberText(); }
    std::string LastLogReadFailure() const override { return inner_->LastLogReadFailure(); }
    int32_t LastRecordSecond() const override { return inner_->LastRecordSecond(); }
    bool ClearGLog(int32_t m) override
    {
        // Clearing is noted like any other call, so a test can tell whether the terminal's log was
        // emptied.
        Note("ClearGLog(" + std::to_string(m) + ")");
        return inner_->ClearGLog(m);
    }
    bool GetDeviceTime(int32_t m, int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                       int32_t& second) override
    {
        Note("GetDeviceTime(" + std::to_string(m) + ")");
        return inner_->GetDeviceTime(m, year, month, day, hour, minute, second);
    }
    bool SetDeviceTime(int32_t m, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                       int32_t second) override
    {
        // As with GetDeviceTime, only the machine number is noted; the date and time passed are
        // left out.
        Note("SetDeviceTime(" + std::to_string(m) + ")");
        return inner_->SetDeviceTime(m, year, month, day, hour, minute, second);
    }
    bool RefreshData(int32_t m) override
    {
        Note("RefreshData(" + std::to_string(m) + ")");
        return inner_->RefreshData(m);
    }

private:
    // Appends without checking, so repeated calls show as repeated entries.
    void Note(std::string call) { calls_->push_back(std::move(call)); }
    // Fetches are noted once per run of equal calls, so a long log does not flood the list.
    void NoteFetch(const char* name, int32_t m)
    {
        // The trailing "..." marks an entry that stands for one or more consecutive equal fetches.
        std::string call = std::string(name) + "(" + std::to_string(m) + ")...";
        // Only the last entry is compared, so a fetch after any other call, or with another name
        // or machine number, is noted again. For example, GetGeneralLogData(1) twice, then
        // ClearGLog(1), then GetGeneralLogData(1) gives three entries.
        if (calls_->empty() || calls_->back() != call)
            Note(std::move(call));
    }

    std::unique_ptr<TerminalSdk> inner_;
    std::shared_ptr<std::vector<std::string>> calls_;
};

} // namespace tarvik::test
