/*
 * Keeps, per device, the keys of records already delivered, and a note of what that store is to
 * become. The constructor settles a note that a crash left, then loads the store as counts in
 * FUnmatched. TakeNew uses up those counts and adds every key to FNoteText. Note writes that text
 * as the note file, which MarkDelivered renames over the store and DropDelivery deletes.
 */
#include "env/DeliveredRecords.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/EmployeeNumber.h"
#include "env/LogLine.h"
#include "env/OperationFile.h"
#include "env/ProgramFolder.h"
#include "env/TextLines.h"
#include "sys/DurableFile.h"
#include "sys/File.h"
#include "sys/PathText.h"

namespace tarvik {

namespace {

constexpr const char* kDeliveredFolderName = "Delivered";

std::string DeliveredFilePath(int32_t deviceId, const char* extension)
{
    // Device 7 gives "D7.delivered" or "D7.delivering" in the Delivered folder.
    return ProgramFolderPath() + kDeliveredFolderName + sys::kSeparator + "D" + std::to_string(deviceId) + extension;
}

// A note that a crash left between noting and marking or dropping: kept when the operation file
// was saved after it, else removed.
void SettleDelivery(int32_t deviceId)
{
    const std::filesystem::path note = sys::PathOf(DeliveryNoteFilePath(deviceId));
    // A note that a crash left half written: only imports write notes, one at a time.
    sys::RemoveTemporaries(note);
    std::error_code missing;
    // An error here means no note is left, so there is nothing to settle.
    const auto noted = sys::LastWriteTime(note, missing);
    if (missing)
        return;
    // An operation file saved after the note holds the noted records, so the note becomes the
    // store; otherwise the old store stands.
    if (OperationSavedSince(deviceId, noted))
        MarkDelivered(deviceId);
    else
        DropDelivery(deviceId);
}

} // namespace

std::string DeliveredRecordKey(std::string_view pin, int32_t year, int32_t month, int32_t day, int32_t hour,
                               int32_t minute, int32_t second, int32_t inOutMode, int32_t verifyMode)
{
    char moment[96];
    std::snprintf(moment, sizeof moment, "%04d-%02d-%02d %02d:%02d:%02d\t%d\t%d\t", year, month, day, hour, minute,
                  second, inOutMode, verifyMode);
    std::string key = moment;
    // Escaped so that a PIN with a line break cannot split one key over two lines of the store.
    AppendLineEscaped(key, NormalisedPin(pin));
    return key;
}

std::string DeliveredRecordsFilePath(int32_t deviceId)
{
    return DeliveredFilePath(deviceId, ".delivered");
}

std::string DeliveryNoteFilePath(int32_t deviceId)
{
    return DeliveredFilePath(deviceId, ".delivering");
}

TDeliveredRecords::TDeliveredRecords(int32_t deviceId) : FDeviceId(deviceId)
{
    SettleDelivery(deviceId);
    const std::string text = sys::ReadWholeFile(sys::PathOf(DeliveredRecordsFilePath(deviceId)));
    for (const std::string_view line : LineViews(text)) {
        // A key stored twice matches two of the terminal's records.
        if (!line.empty())
            ++FUnmatched[std::string(line)];
    }
}

bool TDeliveredRecords::TakeNew(const std::string& key)
{
    // Every record goes into the note, new or not, so the next store holds all that the terminal
    // holds.
    FNoteText += key;
    FNoteText += '\n';
    ++FCounted;
    const auto delivered = FUnmatched.find(key);
    if (delivered == FUnmatched.end()) {
        ++FNew;
        return true;
    }
    // Stored twice and held three times: the first two calls return false and use up the count,
    // and the third returns true.
    if (--delivered->second == 0)
        FUnmatched.erase(delivered);
    return false;
}

void TDeliveredRecords::Note() const
{
    MakeProgramSubFolder(kDeliveredFolderName);
    sys::WriteDurably(sys::PathOf(DeliveryNoteFilePath(FDeviceId)), FNoteText);
}

void MarkDelivered(int32_t deviceId)
{
    const std::filesystem::path note = sys::PathOf(DeliveryNoteFilePath(deviceId));
    if (std::filesystem::exists(note))
        sys::RenameDurably(note, sys::PathOf(DeliveredRecordsFilePath(deviceId)));
}

void DropDelivery(int32_t deviceId)
{
    sys::RemoveDurably(sys::PathOf(DeliveryNoteFilePath(deviceId)));
}

void ForgetDelivered(int32_t deviceId)
{
    DropDelivery(deviceId);
    sys::RemoveDurably(sys::PathOf(DeliveredRecordsFilePath(deviceId)));
}

} // namespace tarvik
