#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::push {

// Commands for a terminal. Other programs queue them, one a line in "<id>.commands" of the
// receiver's folder; at the terminal's next poll the receiver numbers them and moves them to
// "<id>.sent", where each stays until the terminal posts its result. A command still without a
// result when the terminal polls again after the resend delay is sent again, a few times at
// most; then it is given up. Commands that must not run twice (clearing the log, a restart) are
// sent once. Every change is durable before the poll is answered; a crash may send a command
// twice, never lose it.

// The command that makes a terminal send the records of a period again; times "YYYY-MM-DD HH:MM:SS".
std::string BackfillCommand(const std::string& from, const std::string& to);

// Appends the command durably. Throws sys::ESystemError when it cannot.
void QueueCommand(const std::filesystem::path& folder, int32_t deviceId, const std::string& command);

struct SentCommand {
    int64_t Id = 0;
    int32_t Sends = 0;    // times it was sent
    int64_t LastSent = 0; // seconds since 1970
    std::string Command;
};

struct CommandResend {
    std::chrono::seconds After{60}; // without a result this long since it was sent
    int32_t MostSends = 3;
};

struct CommandPoll {
    std::vector<SentCommand> Send;    // for this poll's answer, new ones and ones sent again
    std::vector<SentCommand> GivenUp; // sent as often as allowed (or once, when repeating is unsafe), no result
};

// What to send at a poll at `now`; `newId` numbers the commands queued since the last poll.
// Throws sys::ESystemError when the files cannot be read or written.
CommandPoll PollCommands(const std::filesystem::path& folder, int32_t deviceId,
                         std::chrono::system_clock::time_point now, const CommandResend& resend,
                         const std::function<int64_t()>& newId);

// The terminal posted the result of command `id`: it leaves the sent commands. The command, when
// it was waiting for its result. Throws sys::ESystemError when the file cannot be written.
std::optional<SentCommand> CommandAnswered(const std::filesystem::path& folder, int32_t deviceId, int64_t id);

// The commands waiting for their result.
std::vector<SentCommand> SentCommands(const std::filesystem::path& folder, int32_t deviceId);

} // namespace tarvik::push
