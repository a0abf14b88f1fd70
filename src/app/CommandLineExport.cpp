#include "app/CommandLineExport.h"

#include <memory>
#include <optional>
#include <ostream>

#include "app/ExportResultFile.h"
#include "app/FindSwitch.h"
#include "core/JsonWriter.h"
#include "device/DecimalText.h"
#include "env/FileError.h"
#include "sdk/NetworkSdk.h"

namespace tarvik {

namespace {

constexpr int32_t kStatusAttendanceRecords = 6;

// What one record call delivered, as the result document keeps it.
struct ExportRecord {
    std::string enrollNumber;
    int32_t inOutMode = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool IsRecordCallType(const std::string& zkType)
{
    return zkType == "1" || zkType == "2" || zkType == "3";
}

// The document up to the first record: "Status", "DSN" when connected, and the opening of "Data".
std::string DocumentHead(const std::string& status, const std::optional<std::string>& serial)
{
    JsonWriter w(JsonWriter::Escaping::Ascii);
    w.BeginObject();
    w.Key("Status").String(status);
    if (serial)
        w.Key("DSN").String(*serial);
    w.Key("Data").BeginArray();
    return w.TakeText();
}

constexpr std::string_view kDocumentEnd = "]}";

// Appends each record to "Data" as it is fetched, commas between them.
class RecordWriter {
public:
    explicit RecordWriter(ExportDocumentSink& out) : out_(out) {}

    void Write(const ExportRecord& r)
    {
        JsonWriter w(JsonWriter::Escaping::Ascii);
        w.Reserve(192);
        w.BeginObject();
        w.Key("dwEnrollNumber").String(r.enrollNumber);
        w.Key("dwInOutMode").Integer(r.inOutMode);
        w.Key("dwYear").Integer(r.year);
        w.Key("dwMonth").Integer(r.month);
        w.Key("dwDay").Integer(r.day);
        w.Key("dwHour").Integer(r.hour);
        w.Key("dwMinute").Integer(r.minute);
        w.Key("dwsecond").Integer(r.second);
        w.EndObject();
        if (written_++ > 0)
            out_.Append(",");
        out_.Append(w.Text());
    }

    int64_t Written() const { return written_; }

private:
    ExportDocumentSink& out_;
    int64_t written_ = 0;
};

// Calls the record call that "ZKType" names until it returns false, appending each record. No
// call is made for any other "ZKType".
void WriteRecords(RecordWriter& out, TerminalSdk& sdk, int32_t machine, const std::string& zkType)
{
    ExportRecord r;
    int32_t verify = 0, workCode = 0, mask = 0;
    std::string temperature;
    if (zkType == "3") {
        while (sdk.SSR_GetGeneralLogDataWithMask(machine, r.enrollNumber, verify, r.inOutMode, r.year, r.month, r.day,
                                                 r.hour, r.minute, r.second, workCode, mask, temperature)) {
            out.Write(r);
        }
    } else if (zkType == "2") {
        while (sdk.SSR_GetGeneralLogData(machine, r.enrollNumber, verify, r.inOutMode, r.year, r.month, r.day, r.hour,
                                         r.minute, r.second, workCode)) {
            out.Write(r);
        }
    } else if (zkType == "1") {
        int32_t tMachine = 0, enroll = 0, eMachine = 0;
        r.second = 0; // this call delivers no seconds
        while (sdk.GetGeneralLogData(machine, tMachine, enroll, eMachine, verify, r.inOutMode, r.year, r.month, r.day,
                                     r.hour, r.minute)) {
            r.enrollNumber = std::to_string(enroll);
            out.Write(r);
        }
    }
}

// Reads the whole log into "Data". True when every record the terminal counted arrived: the
// record calls end with false on a failed transfer as at the end of the log, so the count
// tells the two apart.
bool ReadLog(ExportDocumentSink& out, TerminalSdk& sdk, int32_t machine, const std::string& zkType)
{
    int32_t counted = 0;
    const bool countKnown = sdk.GetDeviceStatus(machine, kStatusAttendanceRecords, counted);
    RecordWriter records(out);
    WriteRecords(records, sdk, machine, zkType);
    return countKnown && records.Written() >= counted;
}

} // namespace

bool FindExportSwitches(std::span<const std::string> Args, TExportSwitches& s)
{
    return FindSwitch(Args, "IP", s.IP) && FindSwitch(Args, "Port", s.Port) && FindSwitch(Args, "File", s.File) &&
           FindSwitch(Args, "CType", s.CType) && FindSwitch(Args, "PW", s.PW) && FindSwitch(Args, "ZKType", s.ZKType);
}

void WriteExportDocument(const TExportSwitches& s, TerminalSdk* sdk, ExportDocumentSink& out)
{
    int32_t port = 0;
    const bool portIsNumber = TryDecimal(s.Port, port);
    bool connected = false;
    if (sdk != nullptr && portIsNumber) {
        if (!IsBlank(s.PW))
            sdk->SetCommPassword(DecimalOr(s.PW, 0));
        connected = sdk->Connect_Net(s.IP, port);
    }
    const std::string where = s.IP + " - " + s.Port;
    if (!connected) {
        out.Append(DocumentHead("Not Connected - " + where, std::nullopt));
        out.Append(kDocumentEnd);
        return;
    }
    std::string serial;
    sdk->GetSerialNumber(port, serial);
    const std::string head = DocumentHead("Connected", serial);
    out.Append(head);
    const char* failure = nullptr;
    if (s.CType == "Clear") {
        if (!sdk->ClearGLog(port))
            failure = "Clear Failed - ";
    } else if (s.CType == "Log") {
        if (!ReadLog(out, *sdk, port, s.ZKType))
            failure = "Read Failed - ";
    }
    sdk->Disconnect();
    if (failure != nullptr)
        out.ReplaceHead(head.size(), DocumentHead(failure + where, serial));
    out.Append(kDocumentEnd);
}

std::string BuildExportDocument(const TExportSwitches& Switches, TerminalSdk* sdk)
{
    class TextSink final : public ExportDocumentSink {
    public:
        void Append(std::string_view text) override { text_ += text; }
        void ReplaceHead(std::size_t oldHeadSize, std::string_view head) override
        {
            text_.replace(0, oldHeadSize, head);
        }
        std::string text_;
    } sink;
    WriteExportDocument(Switches, sdk, sink);
    return std::move(sink.text_);
}

int RunCommandLineExport(const TExportSwitches& Switches, std::ostream& errors)
{
    if (Switches.CType == "Log" && !IsRecordCallType(Switches.ZKType)) {
        errors << "tarvik: -CType Log needs -ZKType 1, 2 or 3, not \"" << Switches.ZKType << "\"\n";
        return 1;
    }
    if (Switches.File.empty()) {
        errors << "tarvik: -File names no result file\n";
        return 1;
    }
    try {
        ExportResultFile file(Switches.File);
        std::unique_ptr<TerminalSdk> sdk;
        try {
            sdk = CreateNetworkSdk();
        } catch (const std::exception&) {
            // Without an SDK object the export still ends orderly, with the failure status.
        }
        WriteExportDocument(Switches, sdk.get(), file);
        file.Commit();
    } catch (const EFileError& e) {
        errors << "tarvik: the result file \"" << e.FileName() << "\" could not be written: " << e.Reason() << '\n';
        return 1;
    }
    return 0;
}

} // namespace tarvik
