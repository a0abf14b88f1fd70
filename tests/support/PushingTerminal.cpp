/*
 * Builds the simulator's command line for a pushing terminal and starts it as a child process. The
 * returned object owns the child, so dropping it ends the simulator.
 */
#include "PushingTerminal.h"

#include <vector>

namespace tarvik::test {

std::unique_ptr<ChildProcess> StartPushingTerminal(int port, const std::string& serial, std::size_t records,
                                                   const std::string& fault, bool untilDelivered)
{
    std::vector<std::string> argv{TARVIK_SIM_PROGRAM,
                                  "--push",
                                  "http://127.0.0.1:" + std::to_string(port),
                                  "--serial",
                                  serial,
                                  "--records",
                                  std::to_string(records),
                                  "--push-fault",
                                  fault,
                                  "--error-delay-ms",
                                  "20",
                                  "--poll-delay-ms",
                                  "20"};
    // The flag takes no value, so it is appended only when asked for.
    if (untilDelivered)
        argv.push_back("--until-delivered");
    return std::make_unique<ChildProcess>(argv);
}

} // namespace tarvik::test
