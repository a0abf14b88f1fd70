#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "RequestParser.h"
#include "SimOptions.h"
#include "TerminalClock.h"
#include "TerminalLog.h"

namespace tarvik::sim {

struct LoggedRequest {
    uint16_t code = 0;
    uint16_t replyNumber = 0;
    bool udp = false;
};

// One client's session with the terminal.
struct Session {
    bool udp = false;
    bool connected = false;
    bool authenticated = false;
    uint16_t id = 0;
    std::shared_ptr<const std::vector<uint8_t>> prepared; // records of a prepared dataset transfer
};

// The packets that answer one request, in order.
struct Reply {
    std::vector<std::vector<uint8_t>> packets;
    bool transfer = false;    // answers DATA_REQUEST or DATA_READY
    bool carriesData = false; // holds DATA packets, dataset bytes
    bool holdsMiddle = false; // among them the dataset's middle byte, where a cut transfer is cut
    bool endsSession = false;
};

// The simulated terminal's behaviour, whatever the transport: sessions and the key, options,
// sizes, the clock, the attendance log and its transfer, disabling, clearing. Safe to use from several
// threads: the network thread handles requests while a test punches or looks.
class Terminal {
public:
    // Throws std::runtime_error or std::invalid_argument for unusable options or records.
    explicit Terminal(TerminalSimOptions options);

    Reply Handle(const Request& request, Session& session);
    // The session's connection is gone: a terminal returns to work and frees its buffer.
    void EndSession(Session& session);

    // A person punches: recorded at once, or, while the terminal is disabled, held until it is
    // enabled again (false then).
    bool Punch(const protocol::AttendanceRecord& record);

    std::vector<protocol::AttendanceRecord> Records() const;
    std::size_t RecordCount() const;
    bool Disabled() const;
    // How far the terminal's clock is ahead of the computer's local time.
    std::chrono::seconds ClockOffset() const;
    std::vector<LoggedRequest> RequestLog() const;

private:
    Reply Answer(const Request& request, Session& session);
    Reply DatasetRequest(const Request& request, Session& session);
    Reply DataReady(const Request& request, Session& session);
    std::vector<uint8_t> DatasetBytes(const Session& session, uint64_t offset, uint64_t length) const;
    std::vector<uint8_t> FreeSizes() const;
    void CloseSession(Session& session);
    void Enable();
    void SaveState();
    void Log(const Request& request, const Session& session);

    TerminalSimOptions options_;
    mutable std::mutex mutex_;
    TerminalLog log_;
    std::vector<protocol::AttendanceRecord> held_; // punches while disabled
    bool disabled_ = false;
    TerminalClock clock_;
    uint16_t nextSessionId_ = 0x5A01;
    std::vector<LoggedRequest> requests_;
};

} // namespace tarvik::sim
