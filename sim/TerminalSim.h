#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SimOptions.h"
#include "Terminal.h"

namespace tarvik::sim {

// A simulated terminal on TCP and UDP of one port, served by a thread of its own. Tests start
// it in-process; the program tarvik-terminal-sim wraps it. Several may run in one process.
class TerminalSim {
public:
    // Starts serving; throws std::runtime_error when the records cannot be read or the port
    // cannot be bound.
    explicit TerminalSim(TerminalSimOptions options);
    ~TerminalSim(); // stops serving and joins the thread

    TerminalSim(const TerminalSim&) = delete;
    TerminalSim& operator=(const TerminalSim&) = delete;

    uint16_t Port() const;

    bool Punch(const protocol::AttendanceRecord& record) { return terminal_.Punch(record); }
    std::vector<protocol::AttendanceRecord> Records() const { return terminal_.Records(); }
    std::size_t RecordCount() const { return terminal_.RecordCount(); }
    bool Disabled() const { return terminal_.Disabled(); }
    std::chrono::seconds ClockOffset() const { return terminal_.ClockOffset(); }
    std::vector<LoggedRequest> RequestLog() const { return terminal_.RequestLog(); }

private:
    class Network;
    Terminal terminal_;
    std::unique_ptr<Network> network_;
};

} // namespace tarvik::sim
