#include "sdk/NetworkSdk.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "sdk/AttendanceLog.h"
#include "sdk/ByteOrder.h"
#include "sdk/FreeSizes.h"
#include "sdk/ProtocolCodes.h"
#include "sdk/RecordTime.h"
#include "sdk/TerminalClient.h"

namespace tarvik {

namespace {

using namespace protocol;

// Announced dataset sizes are checked against the records the terminal counts; this bound
// holds even for a terminal that counts absurdly many.
constexpr uint64_t kMaxDatasetSize = uint64_t{1} << 30;
constexpr uint64_t kDatasetCountSize = 4;

// The SDK's calls hand a record time out as separate fields.
void SpreadTime(const RecordTime& time, int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute)
{
    year = time.year;
    month = time.month;
    day = time.day;
    hour = time.hour;
    minute = time.minute;
}

void SpreadTime(const RecordTime& time, int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                int32_t& second)
{
    SpreadTime(time, year, month, day, hour, minute);
    second = time.second;
}

class NetworkSdk final : public TerminalSdk {
public:
    NetworkSdk(const SdkTimeouts& timeouts, TransportOpener open) : timeouts_(timeouts), open_(std::move(open)) {}
    ~NetworkSdk() override { Disconnect(); }

    void StopTransfersOn(std::stop_token stop) override { stop_ = std::move(stop); }
    void SetCommPassword(int32_t CommKey) override { commKey_ = static_cast<uint32_t>(CommKey); }

    bool Connect_Net(const std::string& IPAdd, int32_t Port) override
    {
        Disconnect();
        failure_ = TConnectFailure::Refused; // no port outside the range takes a connection
        if (Port <= 0 || Port > 65535)
            return false;
        auto client = std::make_unique<TerminalClient>(timeouts_, open_, stop_);
        const bool connected = client->Connect(IPAdd, static_cast<uint16_t>(Port), commKey_);
        failure_ = client->ConnectFailure();
        if (connected)
            client_ = std::move(client);
        return connected;
    }

    // No serial or USB driver on this platform.
    bool Connect_Com(int32_t, int32_t, int32_t) override
    {
        Disconnect();
        failure_ = TConnectFailure::NotReachable;
        return false;
    }
    bool Connect_USB(int32_t) override
    {
        Disconnect();
        failure_ = TConnectFailure::NotReachable;
        return false;
    }

    TConnectFailure LastConnectFailure() const override { return failure_; }
    void ReportTransferTo(TransferProgress progress) override { progress_ = std::move(progress); }

    void Disconnect() override
    {
        if (client_) {
            // One deadline for the whole goodbye, so a silent terminal delays it once.
            const Deadline deadline = client_->AnswerDeadline();
            if (disabled_ && client_->IsConnected())
                client_->Request(kEnableDevice, {}, deadline);
            client_->Close(deadline);
        }
        client_.reset();
        disabled_ = false;
        log_.reset();
        logFailure_.clear();
        next_ = 0;
    }

    bool GetSerialNumber(int32_t, std::string& dwSerialNumber) override
    {
        dwSerialNumber.clear();
        const std::string name = "~SerialNumber";
        std::vector<uint8_t> request;
        AppendText(request, name);
        const auto answer = Ask(kOptionsRead, request);
        if (!answer || answer->code != kAckOk)
            return false;
        const std::string text(answer->data.begin(), std::find(answer->data.begin(), answer->data.end(), uint8_t{0}));
        const auto equals = text.find('=');
        if (equals == std::string::npos)
            return false;
        dwSerialNumber = text.substr(equals + 1);
        return true;
    }

    bool GetDeviceStatus(int32_t, int32_t dwStatus, int32_t& dwValue) override
    {
        dwValue = 0;
        const auto answer = Ask(kGetFreeSizes);
        if (!answer || answer->code != kAckOk)
            return false;
        const auto value = DeviceStatusValue(answer->data, dwStatus);
        if (!value)
            return false;
        // Some firmware counts no attendance records while its log holds some: then the log
        // itself, read now and kept for the fetch calls, says how many there are.
        if (dwStatus == kStatusAttendanceRecords && *value == 0) {
            if (!LoadLog()) {
                if (logFailure_.empty())
                    logFailure_ = "The terminal counts no attendance records, and its log could not be read to "
                                  "count them; it keeps its records";
                return false;
            }
            dwValue = static_cast<int32_t>(log_->Count());
            return true;
        }
        dwValue = *value;
        return true;
    }

    bool ReadGeneralLogData(int32_t) override { return UnreadLogLoaded() || LoadLog(); }
    bool ReadAllSLogData(int32_t) override { return UnreadLogLoaded() || LoadLog(); }

    bool GetGeneralLogData(int32_t dwMachineNumber, int32_t& dwTMachineNumber, int32_t& dwEnrollNumber,
                           int32_t& dwEMachineNumber, int32_t& dwVerifyMode, int32_t& dwInOutMode, int32_t& dwYear,
                           int32_t& dwMonth, int32_t& dwDay, int32_t& dwHour, int32_t& dwMinute) override
    {
        const auto record = NextRecord();
        if (!record)
            return false;
        const RecordTime time = DecodeRecordTime(record->time);
        dwTMachineNumber = dwMachineNumber;
        dwEMachineNumber = dwMachineNumber;
        dwEnrollNumber = EnrollNumberAsInteger(*record);
        lastEnrollText_ = record->userId;
        lastSecond_ = time.second;
        dwVerifyMode = record->verifyMode;
        dwInOutMode = record->inOutMode;
        SpreadTime(time, dwYear, dwMonth, dwDay, dwHour, dwMinute);
        return true;
    }

    bool SSR_GetGeneralLogData(int32_t, std::string& dwEnrollNumber, int32_t& dwVerifyMode, int32_t& dwInOutMode,
                               int32_t& dwYear, int32_t& dwMonth, int32_t& dwDay, int32_t& dwHour, int32_t& dwMinute,
                               int32_t& dwSecond, int32_t& dwWorkCode) override
    {
        const auto record = NextRecord();
        if (!record)
            return false;
        const RecordTime time = DecodeRecordTime(record->time);
        dwEnrollNumber = record->userId;
        dwVerifyMode = record->verifyMode;
        dwInOutMode = record->inOutMode;
        SpreadTime(time, dwYear, dwMonth, dwDay, dwHour, dwMinute, dwSecond);
        dwWorkCode = static_cast<int32_t>(record->workCode);
        return true;
    }

    bool SSR_GetGeneralLogDataWithMask(int32_t dwMachineNumber, std::string& dwEnrollNumber, int32_t& dwVerifyMode,
                                       int32_t& dwInOutMode, int32_t& dwYear, int32_t& dwMonth, int32_t& dwDay,
                                       int32_t& dwHour, int32_t& dwMinute, int32_t& dwSecond, int32_t& dwWorkCode,
                                       int32_t& dwMask, std::string& dwTemperature) override
    {
        if (!SSR_GetGeneralLogData(dwMachineNumber, dwEnrollNumber, dwVerifyMode, dwInOutMode, dwYear, dwMonth, dwDay,
                                   dwHour, dwMinute, dwSecond, dwWorkCode)) {
            return false;
        }
        // The attendance records carry no mask or temperature.
        dwMask = 0;
        dwTemperature.clear();
        return true;
    }

    std::string LastEnrollNumberText() const override { return lastEnrollText_; }
    std::string LastLogReadFailure() const override { return logFailure_; }
    int32_t LastRecordSecond() const override { return lastSecond_; }

    bool ClearGLog(int32_t) override
    {
        if (!Disable())
            return false;
        const auto cleared = Ask(kClearAttLog);
        const bool ok = cleared && cleared->code == kAckOk && Acknowledged(kRefreshData);
        // Back to work: the records read before are gone only when the clear succeeded, and
        // punches from now on are new.
        if (Acknowledged(kEnableDevice))
            disabled_ = false;
        return ok;
    }

    bool GetDeviceTime(int32_t, int32_t& dwYear, int32_t& dwMonth, int32_t& dwDay, int32_t& dwHour, int32_t& dwMinute,
                       int32_t& dwSecond) override
    {
        const auto answer = Ask(kGetTime);
        if (!answer || answer->code != kAckOk || answer->data.size() < 4)
            return false;
        const RecordTime time = DecodeRecordTime(ReadU32(answer->data.data()));
        SpreadTime(time, dwYear, dwMonth, dwDay, dwHour, dwMinute, dwSecond);
        return true;
    }

    bool SetDeviceTime(int32_t, int32_t dwYear, int32_t dwMonth, int32_t dwDay, int32_t dwHour, int32_t dwMinute,
                       int32_t dwSecond) override
    {
        // The coding holds the years 2000 to 2099 and nothing outside a calendar's ranges.
        if (dwYear < 2000 || dwYear > 2099 || dwMonth < 1 || dwMonth > 12 || dwDay < 1 || dwDay > 31 || dwHour < 0 ||
            dwHour > 23 || dwMinute < 0 || dwMinute > 59 || dwSecond < 0 || dwSecond > 59) {
            return false;
        }
        std::vector<uint8_t> data;
        AppendU32(data, EncodeRecordTime({dwYear, dwMonth, dwDay, dwHour, dwMinute, dwSecond}));
        const auto answer = Ask(kSetTime, data);
        return answer && answer->code == kAckOk;
    }

    bool RefreshData(int32_t) override { return Acknowledged(kRefreshData); }

private:
    std::optional<Answer> Ask(uint16_t code, std::span<const uint8_t> data = {})
    {
        if (!client_ || !client_->IsConnected())
            return std::nullopt;
        return client_->Request(code, data);
    }

    bool Acknowledged(uint16_t code)
    {
        const auto answer = Ask(code);
        return answer && answer->code == kAckOk;
    }

    // The terminal stays disabled from a log read until the log is cleared or the connection
    // ends, so no punch falls between reading and clearing.
    bool Disable()
    {
        if (!disabled_)
            disabled_ = Acknowledged(kDisableDevice);
        return disabled_;
    }

    // A log read while the terminal has stayed disabled ever since, none of it handed out yet:
    // it is still the terminal's whole log.
    bool UnreadLogLoaded() const { return log_ && disabled_ && next_ == 0; }

    bool LoadLog()
    {
        log_.reset();
        logFailure_.clear();
        next_ = 0;
        if (!Disable())
            return false;
        const auto sizes = Ask(kGetFreeSizes);
        if (!sizes || sizes->code != kAckOk)
            return false;
        const auto count = DeviceStatusValue(sizes->data, kStatusAttendanceRecords);
        const auto capacity = DeviceStatusValue(sizes->data, kStatusAttendanceCapacity);
        if (!count || *count < 0)
            return false;
        // The dataset holds what the terminal counts or can hold, of the largest layout at most,
        // after its byte count; anything larger is refused before it is allocated. A terminal that
        // tells neither is bounded only by kMaxDatasetSize: room grows with what arrives.
        const auto records = static_cast<uint64_t>(std::max({*count, capacity.value_or(0), 0}));
        const uint64_t maxSize = records == 0
                                     ? kMaxDatasetSize
                                     : std::min(kMaxDatasetSize, kDatasetCountSize + kLargestRecordSize * records);
        auto dataset = client_->ReadDataset(kAttendanceDataset, static_cast<uint32_t>(maxSize),
                                            [this](uint32_t received, uint32_t size) {
                                                if (progress_)
                                                    progress_(received, size);
                                            });
        if (!dataset)
            return false;
        log_ = AttendanceLog::FromDataset(std::move(*dataset), *count, logFailure_);
        return log_.has_value();
    }

    // The next record of the log, loading the log first when none was read since connecting.
    std::optional<AttendanceRecord> NextRecord()
    {
        if (!log_ && !LoadLog())
            return std::nullopt;
        if (next_ >= log_->Count()) {
            // Every record is handed out: the records' memory goes, the log stays read.
            *log_ = AttendanceLog();
            return std::nullopt;
        }
        return log_->At(next_++);
    }

    SdkTimeouts timeouts_;
    std::stop_token stop_;
    TransportOpener open_;
    uint32_t commKey_ = 0;
    TConnectFailure failure_ = TConnectFailure::None;
    TransferProgress progress_;
    std::unique_ptr<TerminalClient> client_;
    bool disabled_ = false;
    std::optional<AttendanceLog> log_;
    std::string logFailure_; // why the last log read failed, when the log arrived and was not whole or not plausible
    std::size_t next_ = 0;
    std::string lastEnrollText_;
    int32_t lastSecond_ = 0;
};

} // namespace

std::unique_ptr<TerminalSdk> CreateNetworkSdk()
{
    return CreateNetworkSdk(SdkTimeouts::FromEnvironment());
}

std::unique_ptr<TerminalSdk> CreateNetworkSdk(const SdkTimeouts& timeouts)
{
    return CreateNetworkSdk(timeouts, OpenNetworkTransport);
}

std::unique_ptr<TerminalSdk> CreateNetworkSdk(const SdkTimeouts& timeouts, TransportOpener open)
{
    return std::make_unique<NetworkSdk>(timeouts, std::move(open));
}

} // namespace tarvik
