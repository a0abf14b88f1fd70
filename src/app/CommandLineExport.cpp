#include "app/CommandLineExport.h"

#include <memory>
#include <optional>
#include <ostream>

#include "app/ExportResultFile.h"
#include "app/FindSwitch.h"
#include "core/JsonWriter.h"
#include "device/DecimalText.h"
#include "sdk/NetworkSdk.h"
#include "sys/SystemError.h"

namespace tarvik {

namespace {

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
void WriteDocumentHead(JsonWriter& w, const std::string& status, const std::optional<std::string>& serial)
{
    w.BeginObject();
    w.Key("Status").String(status);
    if (serial)
        w.Key("DSN").String(*serial);
    w.Key("Data").BeginArray();
}

std::string DocumentHead(const std::string& status, const std::optional<std::string>& serial)
{
    JsonWriter w(JsonWriter::Escaping::Ascii);
    WriteDocumentHead(w, status, serial);
    return w.TakeText();
}

// The result document written through one writer whose text goes to the sink in pieces.
class DocumentWriter {
public:
    explicit DocumentWriter(ExportDocumentSink& out) : out_(out) { w_.Reserve(kPieceSize + 256); }

    JsonWriter& Json() { return w_; }

    // Hands the text written so far on; the size handed on in all.
    std::size_t Flush()
    {
        out_.Append(w_.Buffer());
        handedOn_ += w_.Buffer().size();
        w_.Buffer().clear();
        return handedOn_;
    }

    // One record of "Data", handed on whenever a piece is full.
    void Record(const ExportRecord& r)
    {
        w_.BeginObject();
        w_.Key("dwEnrollNumber").String(r.enrollNumber);
        w_.Key("dwInOutMode").Integer(r.inOutMode);
        w_.Key("dwYear").Integer(r.year);
        w_.Key("dwMonth").Integer(r.month);
        w_.Key("dwDay").Integer(r.day);
        w_.Key("dwHour").Integer(r.hour);
        w_.Key("dwMinute").Integer(r.minute);
        w_.Key("dwsecond").Integer(r.second);
        w_.EndObject();
        ++records_;
        if (w_.Text().size() >= kPieceSize)
            Flush();
    }

    int64_t Records() const { return records_; }

private:
    static constexpr std::size_t kPieceSize = std::size_t{1} << 16;

    ExportDocumentSink& out_;
    JsonWriter w_{JsonWriter::Escaping::Ascii};
    std::size_t handedOn_ = 0;
    int64_t records_ = 0;
};

// Calls the record call that "ZKType" names until it returns false, appending each record. No
// call is made for any other "ZKType".
void WriteRecords(DocumentWriter& out, TerminalSdk& sdk, int32_t machine, const std::string& zkType)
{
    ExportRecord r;
    int32_t verify = 0, workCode = 0, mask = 0;
    std::string temperature;
    if (zkType == "3") {
        while (sdk.SSR_GetGeneralLogDataWithMask(machine, r.enrollNumber, verify, r.inOutMode, r.year, r.month, r.day,
                                                 r.hour, r.minute, r.second, workCode, mask, temperature)) {
            out.Record(r);
        }
    } else if (zkType == "2") {
        while (sdk.SSR_GetGeneralLogData(machine, r.enrollNumber, verify, r.inOutMode, r.year, r.month, r.day, r.hour,
                                         r.minute, r.second, workCode)) {
            out.Record(r);
        }
    } else if (zkType == "1") {
        int32_t tMachine = 0, enroll = 0, eMachine = 0;
        r.second = 0; // this call delivers no seconds
        while (sdk.GetGeneralLogData(machine, tMachine, enroll, eMachine, verify, r.inOutMode, r.year, r.month, r.day,
                                     r.hour, r.minute)) {
            r.enrollNumber = std::to_string(enroll);
            out.Record(r);
        }
    }
}

// Reads the whole log into "Data". True when every record the terminal counted arrived: the
// record calls end with false on a failed transfer as at the end of the log, so the count
// tells the two apart.
bool ReadLog(DocumentWriter& out, TerminalSdk& sdk, int32_t machine, const std::string& zkType)
{
    int32_t counted = 0;
    const bool countKnown = sdk.GetDeviceStatus(machine, kStatusAttendanceRecords, counted);
    WriteRecords(out, sdk, machine, zkType);
    return countKnown && out.Records() >= counted;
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
        DocumentWriter document(out);
        WriteDocumentHead(document.Json(), "Not Connected - " + where, std::nullopt);
        document.Json().EndArray().EndObject();
        document.Flush();
        return;
    }
    std::string serial;
    sdk->GetSerialNumber(port, serial);
    DocumentWriter document(out);
    WriteDocumentHead(document.Json(), "Connected", serial);
    const std::size_t headSize = document.Flush();
    const char* failure = nullptr;
    if (s.CType == "Clear") {
        if (!sdk->ClearGLog(port))
            failure = "Clear Failed - ";
    } else if (s.CType == "Log") {
        if (!ReadLog(document, *sdk, port, s.ZKType))
            failure = "Read Failed - ";
    }
    sdk->Disconnect();
    document.Flush();
    if (failure != nullptr)
        out.ReplaceHead(headSize, DocumentHead(failure + where, serial));
    document.Json().EndArray().EndObject();
    document.Flush();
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
    } catch (const sys::ESystemError& e) {
        errors << "tarvik: the result file \"" << e.Path() << "\" could not be written: " << e.Reason() << '\n';
        return 1;
    }
    return 0;
}

} // namespace tarvik
