/*
 * Builds the log lines that open and close an import run: a separator stamped with the run's local
 * time, a heading, and one line per device whose wording and log type follow the import's outcome.
 * Each Arabic line is wrapped in a right-to-left isolate that a pop isolate closes. Device names,
 * file names and failure reasons sit in first-strong isolates, so their own direction cannot
 * reorder the rest of the line. Each line is returned as its shown text paired with a log record
 * of that same text, carrying the device id, or 0 for the separator and the heading.
 */
#include "ui/ImportSummary.h"

#include "env/LocaleTime.h"
#include "sys/PathText.h"
#include "ui/ImportLogModel.h"

namespace tarvik {

namespace {

// Arabic lines are isolated right to left inside the left-to-right log; the log's model aligns
// them to the right.
constexpr std::string_view kRightToLeftIsolate = TImportLogModel::kRightToLeftLine;
constexpr std::string_view kPopIsolate = "\u2069";
// Names and file names keep their own direction inside the line.
constexpr std::string_view kFirstStrongIsolate = "\u2068";

std::string Isolated(const std::string& text)
{
    return std::string(kFirstStrongIsolate) + text + std::string(kPopIsolate);
}

// The record gets the shown string, isolates included, so what is stored reads in the same
// direction as what is shown.
TImportLogLine Line(int32_t deviceId, const std::string& text, TEnrollLogType type)
{
    const std::string shown = std::string(kRightToLeftIsolate) + text + std::string(kPopIsolate);
    return {shown, TEnrollLog(deviceId, shown, type)};
}

} // namespace

TImportLogLine RunSeparatorLine(double now)
{
    const std::string text = "──────────  " + FormatDateTimeAs("%Y-%m-%d %H:%M:%S", now) + "  ──────────";
    return {text, TEnrollLog(0, text, eltNormal)};
}

TImportLogLine SummaryHeadingLine()
{
    return Line(0, "نتيجة الإستيراد :", eltInfo);
}

TImportLogLine SummaryLine(const TEnrollDevice& device, const TDeviceImportResult& result)
{
    std::string text = Isolated(device.DeviceName) + " : ";
    switch (result.outcome) {
    case TImportOutcome::Imported: {
        const std::string file = sys::Utf8(sys::PathOf(result.fileName).filename());
        text += "تم إستيراد " + std::to_string(device.EnrollOperation.Count()) + " حركة إلى " + Isolated(file);
        if (result.held > 0)
            text += "، و" + std::to_string(result.held) + " حركة محجوزة";
        text += result.emptied ? "، وتم تفريغ الجهاز" : "، وبقيت في الجهاز";
        return Line(device.DeviceId, text, eltOk);
    }
    case TImportOutcome::TooFewRecords:
        text += "لم يتم الإستيراد، عدد الحركات " + std::to_string(device.EnrollOperation.OperTotalEnrolls) +
                " أقل من المطلوب";
        return Line(device.DeviceId, text, eltWarn);
    case TImportOutcome::NothingNew:
        text += "لا توجد حركات جديدة، لم يتم حفظ أي ملف";
        return Line(device.DeviceId, text, eltOk);
    case TImportOutcome::NotConnected:
        text += "فشل الإستيراد، لم يتم الإتصال بالجهاز";
        return Line(device.DeviceId, text, eltError);
    // Failed leaves the switch for the shared failure text below, as does any outcome the switch
    // does not name; an empty reason adds nothing after that text.
    case TImportOutcome::Failed:
        break;
    }
    text += "فشل الإستيراد";
    if (!result.reason.empty())
        text += " : " + Isolated(result.reason);
    return Line(device.DeviceId, text, eltError);
}

} // namespace tarvik
