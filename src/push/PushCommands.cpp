#include "push/PushCommands.h"

#include <charconv>
#include <stdexcept>

#include "push/PushFiles.h"
#include "sys/DurableFile.h"
#include "sys/FileLock.h"
#include "sys/PathText.h"

namespace tarvik::push {

namespace {

// The terminal's queue file, open and locked: it also guards the sent commands, which are
// replaced whole and so cannot carry a lock of their own.
class LockedQueue {
public:
    // The file is made when missing, its name flushed so that a command queued in it survives.
    explicit LockedQueue(const std::filesystem::path& file)
        : FFile(sys::OpenDurably(file)), FLock(sys::FileLock::Take(FFile, sys::FileLock::Kind::Exclusive))
    {
        // Made by a backfill run as root, it stays the receiver's to read and empty.
        sys::GiveOwnerOf(file.parent_path(), file);
    }
    sys::File& File() { return FFile; }

private:
    sys::File FFile;
    sys::FileLock FLock;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (end > at)
            lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

bool ReadField(std::string_view& line, int64_t& value)
{
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc{} || end == line.data() + line.size() || *end != '\t')
        return false;
    line.remove_prefix(static_cast<std::size_t>(end - line.data()) + 1);
    return true;
}

// One command a line: "<id>\t<sends>\t<last sent>\t<command>"; the command may hold tabs.
std::vector<SentCommand> ReadSent(const std::filesystem::path& file)
{
    std::vector<SentCommand> sent;
    for (const std::string& text : Lines(sys::ReadWholeFile(file))) {
        std::string_view line = text;
        SentCommand c;
        int64_t sends = 0;
        if (!ReadField(line, c.Id) || !ReadField(line, sends) || !ReadField(line, c.LastSent))
            throw std::runtime_error("damaged line in " + sys::Utf8(file) + ": " + text);
        c.Sends = static_cast<int32_t>(sends);
        c.Command = line;
        sent.push_back(std::move(c));
    }
    return sent;
}

void WriteSent(const std::filesystem::path& file, const std::vector<SentCommand>& sent)
{
    if (sent.empty())
        return sys::RemoveDurably(file);
    std::string text;
    for (const SentCommand& c : sent)
        text += std::to_string(c.Id) + '\t' + std::to_string(c.Sends) + '\t' + std::to_string(c.LastSent) + '\t' +
                c.Command + '\n';
    sys::WriteDurably(file, text);
}

// A command whose second run could do harm when the first one did run and only its result was lost.
bool SafeToRepeat(const std::string& command)
{
    return !command.starts_with("CLEAR") && command != "REBOOT";
}

} // namespace

std::string AttendanceQueryLine(const std::string& from, const std::string& to)
{
    return "DATA QUERY ATTLOG StartTime=" + from + "\tEndTime=" + to;
}

void QueueCommand(const std::filesystem::path& folder, int32_t deviceId, const std::string& command)
{
    LockedQueue queue(CommandsFile(folder, deviceId));
    sys::AppendDurably(queue.File(), command + "\n");
}

CommandPoll PollCommands(const std::filesystem::path& folder, int32_t deviceId,
                         std::chrono::system_clock::time_point now, const CommandResend& resend,
                         const std::function<int64_t()>& newId)
{
    const auto queueFile = CommandsFile(folder, deviceId);
    const auto sentFile = SentFile(folder, deviceId);
    CommandPoll poll;
    if (!std::filesystem::exists(queueFile) && !std::filesystem::exists(sentFile))
        return poll;

    LockedQueue queue(queueFile);
    const std::vector<std::string> queued = Lines(queue.File().ReadFrom(0));
    std::vector<SentCommand> waiting = ReadSent(sentFile);
    const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();

    std::vector<SentCommand> kept;
    for (SentCommand& c : waiting) {
        if (seconds - c.LastSent < resend.After.count()) {
            kept.push_back(std::move(c));
        } else if (c.Sends >= resend.MostSends || !SafeToRepeat(c.Command)) {
            poll.GivenUp.push_back(std::move(c));
        } else {
            ++c.Sends;
            c.LastSent = seconds;
            poll.Send.push_back(c);
            kept.push_back(std::move(c));
        }
    }
    for (const std::string& command : queued) {
        poll.Send.push_back({newId(), 1, seconds, command});
        kept.push_back(poll.Send.back());
    }
    if (poll.Send.empty() && poll.GivenUp.empty())
        return poll;
    // Noted as sent before it leaves the queue: a crash in between sends it twice, never loses it.
    WriteSent(sentFile, kept);
    if (!queued.empty()) {
        queue.File().Truncate(0);
        queue.File().Flush();
    }
    return poll;
}

std::optional<SentCommand> CommandAnswered(const std::filesystem::path& folder, int32_t deviceId, int64_t id)
{
    const auto sentFile = SentFile(folder, deviceId);
    if (!std::filesystem::exists(sentFile))
        return std::nullopt;
    const LockedQueue queue(CommandsFile(folder, deviceId));
    std::vector<SentCommand> waiting = ReadSent(sentFile);
    const auto answered =
        std::find_if(waiting.begin(), waiting.end(), [&](const SentCommand& c) { return c.Id == id; });
    if (answered == waiting.end())
        return std::nullopt;
    SentCommand command = std::move(*answered);
    waiting.erase(answered);
    WriteSent(sentFile, waiting);
    return command;
}

std::vector<SentCommand> SentCommands(const std::filesystem::path& folder, int32_t deviceId)
{
    return ReadSent(SentFile(folder, deviceId));
}

} // namespace tarvik::push
