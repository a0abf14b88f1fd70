#include "app/CommandLineExport.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>

#include "app/FindSwitch.h"
#include "core/JsonWriter.h"
#include "device/DecimalText.h"
#include "sdk/NetworkSdk.h"

namespace tarvik {

namespace {

// What one record call delivered, as the result document keeps it.
struct ExportRecord {
    std::string enrollNumber;
    int32_t inOutMode = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

void WriteRecord(JsonWriter& w, const ExportRecord& r)
{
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
}

// Calls the record call that "ZKType" names until it returns false, one record object each.
// No call is made for any other "ZKType".
void WriteRecords(JsonWriter& w, TerminalSdk& sdk, int32_t machine, const std::string& zkType)
{
    ExportRecord r;
    int32_t verify = 0, workCode = 0, mask = 0;
    std::string temperature;
    if (zkType == "3") {
        while (sdk.SSR_GetGeneralLogDataWithMask(machine, r.enrollNumber, verify, r.inOutMode, r.year, r.month, r.day,
                                                 r.hour, r.minute, r.second, workCode, mask, temperature)) {
            WriteRecord(w, r);
        }
    } else if (zkType == "2") {
        while (sdk.SSR_GetGeneralLogData(machine, r.enrollNumber, verify, r.inOutMode, r.year, r.month, r.day, r.hour,
                                         r.minute, r.second, workCode)) {
            WriteRecord(w, r);
        }
    } else if (zkType == "1") {
        int32_t tMachine = 0, enroll = 0, eMachine = 0;
        r.second = 0; // this call delivers no seconds
        while (sdk.GetGeneralLogData(machine, tMachine, enroll, eMachine, verify, r.inOutMode, r.year, r.month, r.day,
                                     r.hour, r.minute)) {
            r.enrollNumber = std::to_string(enroll);
            WriteRecord(w, r);
        }
    }
}

} // namespace

bool FindExportSwitches(std::span<const std::string> Args, TExportSwitches& s)
{
    return FindSwitch(Args, "IP", s.IP) && FindSwitch(Args, "Port", s.Port) && FindSwitch(Args, "File", s.File) &&
           FindSwitch(Args, "CType", s.CType) && FindSwitch(Args, "PW", s.PW) && FindSwitch(Args, "ZKType", s.ZKType);
}

std::string BuildExportDocument(const TExportSwitches& s, TerminalSdk* sdk)
{
    JsonWriter w(JsonWriter::Escaping::Ascii);
    w.BeginObject();
    int32_t port = 0;
    const bool portIsNumber = TryDecimal(s.Port, port);
    bool connected = false;
    if (sdk != nullptr && portIsNumber) {
        if (!IsBlank(s.PW))
            sdk->SetCommPassword(DecimalOr(s.PW, 0));
        connected = sdk->Connect_Net(s.IP, port);
    }
    if (!connected) {
        w.Key("Status").String("Not Connected - " + s.IP + " - " + s.Port);
        w.Key("Data").BeginArray().EndArray();
        w.EndObject();
        return w.TakeText();
    }
    std::string serial;
    sdk->GetSerialNumber(port, serial);
    w.Key("Status").String("Connected");
    w.Key("DSN").String(serial);
    w.Key("Data").BeginArray();
    if (s.CType == "Clear")
        sdk->ClearGLog(port);
    else if (s.CType == "Log")
        WriteRecords(w, *sdk, port, s.ZKType);
    w.EndArray();
    sdk->Disconnect();
    w.EndObject();
    return w.TakeText();
}

int RunCommandLineExport(const TExportSwitches& Switches, std::ostream& errors)
{
    std::unique_ptr<TerminalSdk> sdk;
    try {
        sdk = CreateNetworkSdk();
    } catch (const std::exception&) {
        // Without an SDK object the export still ends orderly, with the failure status.
    }
    const std::string document = BuildExportDocument(Switches, sdk.get());

    errno = 0;
    std::ofstream out(Switches.File, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(document.data(), static_cast<std::streamsize>(document.size()));
    if (out)
        out.close();
    if (!out) {
        const int error = errno;
        errors << "tarvik: the result file \"" << Switches.File
               << "\" could not be written: " << (error != 0 ? std::strerror(error) : "write error") << '\n';
        return 1;
    }
    return 0;
}

} // namespace tarvik
