#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace tarvik::push {

// The receiver's folder: "Push" in the program folder.
std::filesystem::path PushFolderPath();

// The files kept for a push device in the receiver's folder, named by the device number:
// "<id>.spool" every record the terminal pushed, "<id>.taken" how much of the spool imports have
// taken, "<id>.taking" an import's note while it saves what it takes, "<id>.stamp" the terminal's
// attendance stamp, "<id>.seen" whose time is that of the terminal's last request,
// "<id>.commands" the commands waiting for its next poll, "<id>.sent" the commands sent to it
// that wait for their result, and while an import compacts the spool "<id>.spool.next" the new
// spool and "<id>.compacting" its note.
std::filesystem::path SpoolFile(const std::filesystem::path& folder, int32_t deviceId);
std::filesystem::path TakenFile(const std::filesystem::path& folder, int32_t deviceId);
std::filesystem::path TakingFile(const std::filesystem::path& folder, int32_t deviceId);
std::filesystem::path StampFile(const std::filesystem::path& folder, int32_t deviceId);
std::filesystem::path SeenFile(const std::filesystem::path& folder, int32_t deviceId);
std::filesystem::path CommandsFile(const std::filesystem::path& folder, int32_t deviceId);
std::filesystem::path SentFile(const std::filesystem::path& folder, int32_t deviceId);
std::filesystem::path NextSpoolFile(const std::filesystem::path& folder, int32_t deviceId);
std::filesystem::path CompactingFile(const std::filesystem::path& folder, int32_t deviceId);

// The number a mark file ("<id>.taken", "<id>.taking", "<id>.compacting") holds, "<digits>\n";
// 0 when the file is missing. Throws sys::ESystemError when it cannot be read, std::runtime_error
// when it holds anything else.
uint64_t ReadMark(const std::filesystem::path& file);
// Replaces the mark file durably.
void WriteMark(const std::filesystem::path& file, uint64_t mark);

// The time of the terminal's last request, if the receiver ever heard it.
std::optional<std::chrono::system_clock::time_point> LastHeard(const std::filesystem::path& folder, int32_t deviceId);

} // namespace tarvik::push
