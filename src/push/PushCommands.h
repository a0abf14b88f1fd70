#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::push {

// Commands waiting for a terminal's next poll, one a line in "<id>.commands" of the receiver's
// folder. Other programs queue them; the receiver takes them all when the terminal polls.

// The command that makes a terminal send the records of a period again; times "YYYY-MM-DD HH:MM:SS".
std::string BackfillCommand(const std::string& from, const std::string& to);

// Appends the command durably. Throws std::system_error when it cannot.
void QueueCommand(const std::filesystem::path& folder, int32_t deviceId, const std::string& command);

// The queued commands, which leave the queue. Throws std::system_error when it cannot.
std::vector<std::string> TakeCommands(const std::filesystem::path& folder, int32_t deviceId);

} // namespace tarvik::push
