// The push receiver's handling of outside input. The same bytes go to its parsers (as an
// attendance upload, as command results and as a request target), to the journal's escaping,
// and whole as what a caller sends to a running receiver over loopback, which must answer or
// close without failing. What an upload accepts must come back unchanged through the spool's
// line form.
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "push/JournalText.h"
#include "push/PushBody.h"
#include "push/PushQuery.h"
#include "push/PushReceiver.h"

namespace {

using namespace tarvik::push;

// One receiver for the whole run, on a port the system picks, with a terminal known by its
// serial alone and one by its address too; its folder goes at exit.
class Receiver {
public:
    Receiver()
    {
        // In memory where the system has it: the flushes of a disk shared with other work
        // would make answers wait for seconds.
        char folder[] = "/dev/shm/tarvik-fuzz-push-XXXXXX";
        char fallback[] = "/tmp/tarvik-fuzz-push-XXXXXX";
        if (!::mkdtemp(folder) && !::mkdtemp(fallback))
            std::abort();
        FFolder = folder[sizeof folder - 2] == 'X' ? fallback : folder;
        PushReceiverSettings settings;
        settings.Address = "127.0.0.1";
        settings.Port = 0;
        settings.Folder = FFolder / "Push";
        settings.Limits.HeaderTimeout = std::chrono::seconds{2};
        settings.Limits.SpoolQuotaBytes = 64 * 1024 * 1024;
        FReceiver = std::make_unique<PushReceiver>(settings);
        FReceiver->SetDevices({{1, "FUZZ1", ""}, {2, "FUZZ2", "127.0.0.1"}, {3, "FAR3", "10.0.0.3"}});
        FThread = std::thread([this] { FReceiver->Run(); });
    }
    ~Receiver()
    {
        FReceiver->Stop();
        FThread.join();
        FReceiver.reset();
        std::filesystem::remove_all(FFolder);
    }
    int Port() const { return FReceiver->Port(); }

private:
    std::filesystem::path FFolder;
    std::unique_ptr<PushReceiver> FReceiver;
    std::thread FThread;
};

using Clock = std::chrono::steady_clock;

// How long the receiver may take to answer or close, and to take a connection.
constexpr std::chrono::seconds kAnswerWait{5};

// Waits until `s` is ready for `events`; false once the deadline passed. libFuzzer's timer for
// -timeout (SIGALRM, every few seconds) interrupts the calls of this thread: an interrupted wait
// goes on until its deadline, instead of being taken for a receiver that never answered.
bool WaitFor(int s, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{s, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
        if (n == 1)
            return true;
        if (n == 0)
            errno = ETIMEDOUT;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// Connects `s`; a connect the timer interrupted goes on in the background, and is waited for.
bool ConnectTo(int s, const sockaddr_in& to)
{
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return true;
    if (errno != EINTR || !WaitFor(s, POLLOUT, Clock::now() + kAnswerWait))
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return false;
    errno = error;
    return error == 0;
}

// Sends the bytes as one caller, ends its sending and reads until the receiver closes.
void Converse(int port, std::string_view bytes)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // Closed with a reset, so that a long run leaves no port waiting in TIME_WAIT.
    const linger reset{1, 0};
    ::setsockopt(s, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    if (!ConnectTo(s, to)) {
        std::perror("connect to the receiver");
        std::abort();
    }
    while (!bytes.empty()) {
        const ssize_t n = ::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the receiver refused and closed
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ::shutdown(s, SHUT_WR);
    char answer[4096];
    for (;;) {
        if (!WaitFor(s, POLLIN, Clock::now() + kAnswerWait)) {
            std::perror("the receiver neither answered nor closed");
            std::abort();
        }
        const ssize_t n = ::recv(s, answer, sizeof answer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
    }
    ::close(s);
}

bool IsPlainJournalText(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const AttendanceBody body = ParseAttendanceBody(text);
    if (body.ErrorLine != 0 && !body.Records.empty())
        std::abort(); // a refused body keeps nothing
    for (const PushRecord& r : body.Records) {
        if (!IsRecordTime(r.Time) || r.Pin.empty() || r.Pin.find_first_of("\t\r\n") != std::string::npos)
            std::abort();
        std::string line;
        AppendSpoolLine(line, r);
        const AttendanceBody again = ParseAttendanceBody(line);
        if (again.ErrorLine != 0 || again.Records.size() != 1 || !(again.Records[0] == r))
            std::abort();
    }

    const CommandResults results = ParseCommandResults(text);
    if (results.ErrorLine != 0 && !results.Results.empty())
        std::abort();

    if (const auto target = ParseTarget(text)) {
        if (target->Path.empty() || target->Path.front() != '/')
            std::abort();
    }

    if (!IsPlainJournalText(JournalText(text)) || JournalText(text, 8).size() > 8 * 4 + 3)
        std::abort();

    static Receiver receiver;
    Converse(receiver.Port(), text);
    return 0;
}
