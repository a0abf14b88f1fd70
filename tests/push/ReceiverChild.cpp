// The receiver of the program folder ($TARVIK_COMMON_APPDATA) as a child process of the
// end-to-end tests, so that they can kill it: receiver-child PORT (0: the system picks one).
// It prints each journal line ("journal: ..."), its port once it listens, and a line "stored
// <device> <records>" after each upload's records are durable, before its answer.
#include <iostream>
#include <mutex>
#include <stop_token>

#include "push/PushService.h"
#include "sys/StopRequests.h"

int main(int argc, char** argv)
{
    using namespace tarvik::push;
    if (argc != 2) {
        std::cerr << "usage: receiver-child PORT\n";
        return 2;
    }
    std::stop_source stopping;
    const tarvik::sys::TStopRequests requests([&stopping] { stopping.request_stop(); });

    std::mutex outMutex;
    const auto print = [&](const std::string& line) {
        std::lock_guard lock(outMutex);
        std::cout << line << std::endl;
    };
    PushServiceOptions options;
    options.Port = std::stoi(argv[1]);
    options.Journal = [&](tarvik::TEnrollLogType, const std::string& text) { print("journal: " + text); };
    options.OnStored = [&](int32_t device, std::size_t stored) {
        print("stored " + std::to_string(device) + ' ' + std::to_string(stored));
    };
    PushService service(options);
    print(std::to_string(service.Port()));
    service.Run(stopping.get_token());
    return 0;
}
