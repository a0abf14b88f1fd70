#include "env/OperationFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "core/DayTime.h"
#include "env/CodePage.h"
#include "env/Guid.h"
#include "env/PackedFile.h"
#include "env/PackedStream.h"
#include "env/PiecePipeline.h"
#include "env/Settings.h"
#include "sys/DurableFile.h"
#include "sys/File.h"
#include "sys/PathText.h"
#include "sys/SystemError.h"

namespace tarvik {
namespace {

// More copies than two imports a minute could ever make; past it something else is wrong.
constexpr int kMaxCopies = 1000;
// The document goes from the thread that writes its text to the one that packs it in pieces of
// this size, a few at a time: large enough that handing over costs nothing, small enough that
// the memory stays flat however many movements there are.
constexpr std::size_t kPieceBytes = 256 * 1024;
constexpr std::size_t kPiecesInFlight = 4;

// The operation document as a packed text file, produced, converted and packed in pieces; the
// bytes are those of PackText(AsJSonStr()).
void WriteOperationDocument(const TEnrollOperation& op, sys::DurableWriter& writer)
{
    CodePageEncoder encoder;
    // Only the texts can hold characters past ASCII, so they decide between the code page and
    // UTF-8 for the whole document; it begins with "{", which never reads as a byte-order mark.
    const auto texts = op.Texts();
    const bool inCodePage =
        std::all_of(texts.begin(), texts.end(), [&](std::string_view text) { return encoder.Fits(text); });
    PackedStreamWriter packer([&](std::string_view bytes) { writer.Write(bytes); }, kPackedTag, kPackedFormat, PackKey);
    if (!inCodePage)
        packer.Write(kUtf8Bom);
    RunPipelined(
        [&](const TPieceEmitter& emit) {
            op.WriteJSon(
                [&](std::string& piece) {
                    if (inCodePage)
                        encoder.Encode(piece);
                    emit(piece);
                },
                kPieceBytes);
            // The document is one line (its texts' line breaks are escaped): one CR LF ends it.
            std::string lineEnd = "\r\n";
            emit(lineEnd);
        },
        [&](std::string_view piece) { packer.Write(piece); }, kPiecesInFlight);
    packer.Finish();
}

} // namespace

void StampOperation(TEnrollDevice& Device, bool Stamp)
{
    if (!Stamp)
        return;
    const std::string guid = CreateGuidText();
    const int32_t number = TakeNextOperationId();
    Device.EnrollOperation.OperId = number;
    Device.EnrollOperation.OperGuid = guid;
}

std::string OperationFileName(const std::string& folder, int32_t deviceId, double dateTime, int copy)
{
    const DateTimeParts parts = DecodeDateTime(dateTime);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d", parts.year, parts.month, parts.day, parts.hour,
                  parts.minute);
    std::string name = folder;
    if (name.empty() || !sys::IsSeparator(name.back()))
        name += sys::kSeparator;
    name += "D" + std::to_string(deviceId) + "_" + stamp;
    if (copy > 1)
        name += "_" + std::to_string(copy);
    return name + ".edf";
}

bool SaveOperationFile(TEnrollDevice& device, std::string& fileName)
{
    // The file tells the payroll system which terminal it comes from, whatever the operation was
    // built with (a device read from the device list starts with number 0 and empty texts).
    TEnrollOperation& op = device.EnrollOperation;
    op.DeviceID = device.DeviceId;
    op.DeviceName = device.DeviceName;
    op.DeviceGuid = device.DeviceGuid;
    const double now = Now();
    const std::string first = OperationFileName(ImportedDataDir, device.DeviceId, now);
    sys::DurableWriter writer(sys::PathOf(first), kOperationFileMode);
    WriteOperationDocument(op, writer);
    for (int copy = 1; copy <= kMaxCopies; ++copy) {
        const std::string name = OperationFileName(ImportedDataDir, device.DeviceId, now, copy);
        if (writer.CommitIfNew(sys::PathOf(name))) {
            fileName = name;
            return true;
        }
    }
    throw sys::ESystemError(EEXIST, "Cannot create file", sys::PathOf(first),
                            "every name up to copy " + std::to_string(kMaxCopies) + " is taken");
}

bool OperationSavedSince(int32_t deviceId, std::filesystem::file_time_type since)
{
    const std::string prefix = "D" + std::to_string(deviceId) + "_";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sys::PathOf(ImportedDataDir), error)) {
        const std::string name = sys::Utf8(entry.path().filename());
        if (name.starts_with(prefix) && name.ends_with(".edf") && sys::LastWriteTime(entry.path(), error) >= since &&
            !error)
            return true;
    }
    return false;
}

} // namespace tarvik
