#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarvik {

// A terminal's record as the delivered-records store tells records apart: the PIN as the one
// employee it names (NormalisedPin), the time to the second, the in/out code and the verify mode.
// One line of text.
std::string DeliveredRecordKey(std::string_view pin, int32_t year, int32_t month, int32_t day, int32_t hour,
                               int32_t minute, int32_t second, int32_t inOutMode, int32_t verifyMode);

// Which of the records that a device's terminal holds are in operation files already, so that a
// terminal that keeps its log has each record written once. The store, "Delivered/D<id>.delivered"
// in the program folder (one key a line), holds the keys of every record the terminal held at the
// last import that saved: a record the terminal no longer holds was emptied by someone and cannot
// come back, so it is forgotten, and the store never outgrows the terminal. Records are matched by
// key and counted, never by time, so a terminal whose clock was moved back still has its new
// punches found; when it holds a key more often than the store, the later ones are new.
//
// An import, with the run lock held:
//   1. opens the store (TDeliveredRecords) and counts each record it reads with TakeNew;
//   2. notes durably what the store is to hold (Note), before its operation file is saved;
//   3. saves its operation file;
//   4. MarkDelivered puts the note in place of the store, DropDelivery removes it when the save
//      failed, ForgetDelivered removes note and store once the terminal was emptied.
// A note that a crash left is settled when the store is next opened: it becomes the store when an
// operation file of the device was written after it, and is removed otherwise. Every record thus
// reaches exactly one operation file.
class TDeliveredRecords {
public:
    // Settles a note that a crash left, then reads the store (none: nothing delivered yet).
    // Throws sys::ESystemError when a file cannot be read, renamed or removed.
    explicit TDeliveredRecords(int32_t deviceId);

    // Counts one record that the terminal holds now, in the terminal's order; true when it is new.
    bool TakeNew(const std::string& key);
    // Records counted, and of those the new ones.
    std::size_t Counted() const { return FCounted; }
    std::size_t NewCount() const { return FNew; }
    // Whether the store holds records that the terminal no longer holds (once all are counted).
    bool Forgets() const { return !FUnmatched.empty(); }

    // Writes durably, as the note, the keys of every record counted: what the store is to hold
    // once the new records are in a durable operation file. Throws sys::ESystemError.
    void Note() const;

private:
    int32_t FDeviceId;
    std::unordered_map<std::string, std::size_t> FUnmatched; // delivered keys not yet met, and how often
    std::string FNoteText;                                   // the key of every record counted, a line each
    std::size_t FCounted = 0;
    std::size_t FNew = 0;
};

// After the operation file holding the new records is durable: the note becomes the store. Without
// a note, nothing happens. Throws sys::ESystemError; the note then stays, to be settled.
void MarkDelivered(int32_t deviceId);
// When the operation file could not be saved: the note goes, and the store stays as it was.
void DropDelivery(int32_t deviceId);
// After the terminal's log was emptied: nothing it holds was delivered; note and store go.
void ForgetDelivered(int32_t deviceId);

// The device's store and note files.
std::filesystem::path DeliveredRecordsFilePath(int32_t deviceId);
std::filesystem::path DeliveryNoteFilePath(int32_t deviceId);

} // namespace tarvik
