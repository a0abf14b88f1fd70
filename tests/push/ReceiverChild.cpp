// A receiver of pushed records as a child process of the end-to-end tests, so that they can kill
// it: receiver-child FOLDER PORT ID:SERIAL[:ADDRESS]... It prints its port, then a line
// "stored <device> <records>" after each upload's records are durable, before its answer.
#include <csignal>
#include <iostream>
#include <mutex>
#include <thread>

#include "push/PushReceiver.h"

int main(int argc, char** argv)
{
    using namespace tarvik::push;
    if (argc < 4) {
        std::cerr << "usage: receiver-child FOLDER PORT ID:SERIAL[:ADDRESS]...\n";
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::mutex outMutex;
    PushReceiverSettings settings;
    settings.Address = "127.0.0.1";
    settings.Port = std::stoi(argv[2]);
    settings.Folder = argv[1];
    settings.Journal = [](JournalLevel, const std::string& text) { std::cerr << text << '\n'; };
    settings.OnStored = [&](int32_t device, std::size_t stored) {
        std::lock_guard lock(outMutex);
        std::cout << "stored " << device << ' ' << stored << std::endl;
    };
    std::vector<PushDevice> devices;
    for (int i = 3; i < argc; ++i) {
        const std::string spec = argv[i];
        const std::size_t first = spec.find(':'), second = spec.find(':', first + 1);
        devices.push_back({std::stoi(spec.substr(0, first)), spec.substr(first + 1, second - first - 1),
                           second == std::string::npos ? std::string{} : spec.substr(second + 1)});
    }
    PushReceiver receiver(settings);
    receiver.SetDevices(devices);
    {
        std::lock_guard lock(outMutex);
        std::cout << receiver.Port() << std::endl;
    }
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stop, &signal);
        receiver.Stop();
    });
    receiver.Run();
    stopper.join();
    return 0;
}
