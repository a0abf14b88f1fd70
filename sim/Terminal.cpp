/*
 * Answers the simulated terminal's binary-protocol requests. Handle records and logs each request
 * under the mutex, and Answer checks the session in a fixed order (connected, then authenticated)
 * before dispatching on the request code. DATA_REQUEST copies the log into session.prepared and
 * then sends it at once or announces its size for DATA_READY chunks, and FREE_DATA drops the copy.
 * While the device is disabled, punches wait in held_ until an enable or a session close moves
 * them into the log and the state file. The configured Fault changes the particular answers it
 * names.
 */
#include "Terminal.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "SimRecords.h"
#include "sdk/ByteOrder.h"
#include "sdk/CommKey.h"
#include "sdk/FreeSizes.h"
#include "sdk/ProtocolCodes.h"
#include "sdk/RecordTime.h"

namespace tarvik::sim {

using namespace protocol;

namespace {

// Announced in place of the real dataset size under the absurd-size fault.
constexpr uint32_t kAbsurdSize = 0xFFFFFF00;
constexpr std::size_t kDatasetCountSize = 4; // the u32 byte count before the records

const char* CodeName(uint16_t code)
{
    switch (code) {
    case kConnect:
        return "CONNECT";
    case kExit:
        return "EXIT";
    case kEnableDevice:
        return "ENABLE_DEVICE";
    case kDisableDevice:
        return "DISABLE_DEVICE";
    case kRefreshData:
        return "REFRESH_DATA";
    case kAuth:
        return "AUTH";
    case kOptionsRead:
        return "OPTIONS_READ";
    case kOptionsWrite:
        return "OPTIONS_WRITE";
    case kClearAttLog:
        return "CLEAR_ATTLOG";
    case kGetFreeSizes:
        return "GET_FREE_SIZES";
    case kGetTime:
        return "GET_TIME";
    case kSetTime:
        return "SET_TIME";
    case kFreeData:
        return "FREE_DATA";
    case kDataRequest:
        return "DATA_REQUEST";
    case kDataReady:
        return "DATA_READY";
    default:
        return "unknown";
    }
}

std::vector<uint8_t> Text(const std::string& text)
{
    std::vector<uint8_t> data;
    AppendText(data, text);
    return data;
}

} // namespace

// A state file that exists takes precedence over csvPath, which takes precedence over generated
// records. A CSV error is thrown out of the constructor.
Terminal::Terminal(TerminalSimOptions options)
    : options_(std::move(options)), log_(options_.recordLayout), clock_(options_.clockOffset)
{
    if (!options_.statePath.empty() && std::filesystem::exists(options_.statePath)) {
        for (const auto& r : ReadRecordsCsv(options_.statePath))
            log_.Append(r);
    } else if (!options_.csvPath.empty()) {
        for (const auto& r : ReadRecordsCsv(options_.csvPath))
            log_.Append(r);
    } else {
        log_.Reserve(options_.generatedRecords);
        for (std::size_t i = 0; i < options_.generatedRecords; ++i)
            log_.Append(GeneratedRecord(i));
    }
}

// Requests are recorded and logged even under the silent fault, which then returns an empty Reply.
Reply Terminal::Handle(const Request& request, Session& session)
{
    std::lock_guard lock(mutex_);
    requests_.push_back({request.header.code, request.header.replyNumber, session.udp});
    Log(request, session);
    if (options_.fault == Fault::kSilent)
        return {};
    return Answer(request, session);
}

Reply Terminal::Answer(const Request& request, Session& session)
{
    const uint16_t code = request.header.code;
    const uint16_t replyNumber = request.header.replyNumber;
    // Reads session.id when the reply is built, so the CONNECT answer already carries the newly
    // assigned id.
    const auto answer = [&](uint16_t replyCode, std::span<const uint8_t> data = {}) {
        Reply reply;
        reply.packets.push_back(BuildPacket(replyCode, session.id, replyNumber, data));
        return reply;
    };

    if (code == kConnect) {
        // Connecting again closes the old session first, which re-enables the device and moves any
        // held punches into the log.
        if (session.connected)
            CloseSession(session);
        session.connected = true;
        session.id = nextSessionId_++;
        session.authenticated = options_.commKey == 0;
        return answer(session.authenticated ? kAckOk : kAckUnauth);
    }
    if (!session.connected)
        return answer(kAckUnauth);
    if (code == kAuth) {
        // The data must hold at least 4 bytes and begin with the key scrambled for this session
        // id. A failed AUTH also clears earlier authentication.
        const auto expected = ScrambleCommKey(options_.commKey, session.id);
        session.authenticated =
            request.data.size() >= 4 && std::equal(expected.begin(), expected.end(), request.data.begin());
        return answer(session.authenticated ? kAckOk : kAckUnauth);
    }
    if (!session.authenticated)
        return answer(kAckUnauth);

    switch (code) {
    case kExit: {
        Reply reply = answer(kAckOk);
        reply.endsSession = true;
        return reply;
    }
    case kEnableDevice:
        Enable();
        return answer(kAckOk);
    case kDisableDevice:
        disabled_ = true;
        return answer(kAckOk);
    case kOptionsRead: {
        const std::string name = ParseOptionName(request.data);
        if (name == "~SerialNumber")
            return answer(kAckOk, Text(name + "=" + options_.serialNumber));
        if (name == "~DeviceName")
            return answer(kAckOk, Text(name + "=Tarvik terminal simulator"));
        return answer(kAckError);
    }
    case kOptionsWrite:
    case kRefreshData:
        return answer(kAckOk);
    case kSetTime: {
        // Fails when the data is shorter than 4 bytes or the clock rejects the decoded time.
        const bool set = request.data.size() >= 4 && clock_.Set(DecodeRecordTime(ReadU32(request.data.data())));
        return answer(set ? kAckOk : kAckError);
    }
    case kGetFreeSizes:
        return answer(kAckOk, FreeSizes());
    case kGetTime: {
        std::vector<uint8_t> data;
        AppendU32(data, EncodeRecordTime(clock_.Read()));
        return answer(kAckOk, data);
    }
    case kClearAttLog:
        // Under the refuse-clear fault, the log and the state file are left as they are.
        if (options_.fault == Fault::kRefuseClear)
            return answer(kAckError);
        log_.Clear();
        SaveState();
        return answer(kAckOk);
    case kDataRequest:
        return DatasetRequest(request, session);
    case kDataReady:
        return DataReady(request, session);
    case kFreeData:
        session.prepared.reset();
        return answer(kAckOk);
    default:
        return answer(kAckUnknown);
    }
}

Reply Terminal::DatasetRequest(const Request& request, Session& session)
{
    Reply reply;
    reply.transfer = true;
    // The off-by-one reply number applies to every packet of this reply, including the error
    // answer.
    const uint16_t replyNumber = request.header.replyNumber + (options_.fault == Fault::kWrongReplyNumber ? 1 : 0);
    const auto dataset = ParseDataRequest(request.data);
    if (!dataset || *dataset != kAttendanceDataset) {
        reply.packets.push_back(BuildPacket(kAckError, session.id, replyNumber));
        return reply;
    }
    session.prepared = log_.Snapshot();
    const uint64_t size = kDatasetCountSize + session.prepared->size();
    // For example, 100 records in the 40-byte layout give a 4004-byte dataset. Direct mode sends
    // it as one DATA packet only when it fits a TCP chunk and the absurd-size fault is off; the
    // snapshot is then dropped, since no DATA_READY will follow.
    if (options_.sendMode == SendMode::kDirect && size <= kMaxTcpChunk && options_.fault != Fault::kAbsurdSize) {
        reply.packets.push_back(BuildPacket(kData, session.id, replyNumber, DatasetBytes(session, 0, size)));
        reply.carriesData = true;
        reply.holdsMiddle = true;
        session.prepared.reset();
        return reply;
    }
    const uint32_t announced = options_.fault == Fault::kAbsurdSize ? kAbsurdSize : static_cast<uint32_t>(size);
    // The ACK data has 13 bytes: a zero byte, the announced size twice, and a zero u32.
    std::vector<uint8_t> data;
    AppendU8(data, 0);
    AppendU32(data, announced);
    AppendU32(data, announced);
    AppendU32(data, 0);
    reply.packets.push_back(BuildPacket(kAckOk, session.id, replyNumber, data));
    return reply;
}

Reply Terminal::DataReady(const Request& request, Session& session)
{
    Reply reply;
    reply.transfer = true;
    const uint16_t replyNumber = request.header.replyNumber + (options_.fault == Fault::kWrongReplyNumber ? 1 : 0);
    const auto chunk = ParseDataReady(request.data);
    const uint32_t maxChunk = session.udp ? kMaxUdpChunk : kMaxTcpChunk;
    // The chunk must be non-empty, fit the transport's chunk limit, and lie inside the 4-byte
    // count plus the prepared records. Without a preceding DATA_REQUEST, the answer is an error.
    if (!chunk || !session.prepared || chunk->length == 0 || chunk->length > maxChunk ||
        uint64_t{chunk->offset} + chunk->length > kDatasetCountSize + session.prepared->size()) {
        reply.packets.push_back(BuildPacket(kAckError, session.id, replyNumber));
        return reply;
    }
    const auto bytes = DatasetBytes(session, chunk->offset, chunk->length);
    reply.carriesData = true;
    const uint64_t middle = (kDatasetCountSize + session.prepared->size()) / 2;
    // True when the chunk contains the dataset's middle byte. For a 4004-byte dataset the middle
    // is 2002, so chunk [0,4004) holds it and chunk [0,2000) does not.
    reply.holdsMiddle = chunk->offset <= middle && middle < uint64_t{chunk->offset} + chunk->length;
    if (options_.sendMode == SendMode::kDirect) {
        reply.packets.push_back(BuildPacket(kData, session.id, replyNumber, bytes));
        return reply;
    }
    std::vector<uint8_t> prepare;
    AppendU32(prepare, chunk->length);
    AppendU32(prepare, 0);
    reply.packets.push_back(BuildPacket(kPrepareData, session.id, replyNumber, prepare));
    // Over UDP the chunk is cut into DATA packets of at most kMaxUdpDataPiece bytes; over TCP it
    // goes as one DATA packet.
    const std::size_t piece = session.udp ? kMaxUdpDataPiece : bytes.size();
    for (std::size_t offset = 0; offset < bytes.size(); offset += piece) {
        const std::size_t n = std::min(piece, bytes.size() - offset);
        reply.packets.push_back(BuildPacket(kData, session.id, replyNumber, std::span(bytes).subspan(offset, n)));
    }
    reply.packets.push_back(BuildPacket(kAckOk, session.id, replyNumber));
    return reply;
}

// Offsets count from the start of the count. For example, offset 2 with length 6 gives count bytes
// 2 and 3, then record bytes 0 to 3.
std::vector<uint8_t> Terminal::DatasetBytes(const Session& session, uint64_t offset, uint64_t length) const
{
    // The dataset is the u32 byte count followed by the prepared records.
    const auto& records = *session.prepared;
    std::array<uint8_t, kDatasetCountSize> count{};
    WriteU32(count.data(), static_cast<uint32_t>(records.size()));
    std::vector<uint8_t> out;
    out.reserve(length);
    const uint64_t end = offset + length;
    for (uint64_t i = offset; i < std::min<uint64_t>(end, kDatasetCountSize); ++i)
        out.push_back(count[i]);
    if (end > kDatasetCountSize) {
        const uint64_t from = std::max<uint64_t>(offset, kDatasetCountSize) - kDatasetCountSize;
        out.insert(out.end(), records.begin() + static_cast<std::ptrdiff_t>(from),
                   records.begin() + static_cast<std::ptrdiff_t>(end - kDatasetCountSize));
    }
    return out;
}

std::vector<uint8_t> Terminal::FreeSizes() const
{
    std::vector<uint8_t> sizes(free_sizes::kFaceSize, 0);
    const auto held = static_cast<uint32_t>(log_.Count());
    // With 50 records held, the short-count fault reports 51 and the zero-count fault reports 0.
    // The capacity of 100000 then leaves 99949 or 100000 remaining.
    const uint32_t count = options_.fault == Fault::kShortCount  ? held + 1
                           : options_.fault == Fault::kZeroCount ? 0
                                                                 : held;
    // Without a capacity option, the capacity is at least 100000 and never below the reported or
    // held count.
    const uint32_t capacity =
        options_.capacity != 0 ? options_.capacity : std::max({uint32_t{100000}, count, held});
    WriteU32(sizes.data() + free_sizes::kAttendanceRecords, count);
    WriteU32(sizes.data() + free_sizes::kAttendanceCapacity, capacity);
    WriteU32(sizes.data() + free_sizes::kRemainingRecords, capacity > count ? capacity - count : 0);
    WriteU32(sizes.data() + free_sizes::kUserCapacity, 1000);
    WriteU32(sizes.data() + free_sizes::kRemainingUsers, 1000);
    return sizes;
}

void Terminal::EndSession(Session& session)
{
    std::lock_guard lock(mutex_);
    CloseSession(session);
}

// Resets the session to a fresh one, keeping only its transport flag; the device is re-enabled
// only if the session was connected.
void Terminal::CloseSession(Session& session)
{
    if (session.connected)
        Enable();
    session = Session{session.udp};
}

// The state file is written only when held punches were moved into the log.
void Terminal::Enable()
{
    disabled_ = false;
    if (held_.empty())
        return;
    for (const auto& r : held_)
        log_.Append(r);
    held_.clear();
    SaveState();
}

// Returns false when the punch is held because the device is disabled; it reaches the log at the
// next enable.
bool Terminal::Punch(const AttendanceRecord& record)
{
    std::lock_guard lock(mutex_);
    if (disabled_) {
        held_.push_back(record);
        return false;
    }
    log_.Append(record);
    SaveState();
    return true;
}

// A write failure is only logged, so the request that caused the change is still answered
// normally.
void Terminal::SaveState()
{
    if (options_.statePath.empty())
        return;
    try {
        WriteRecordsCsv(options_.statePath, log_.Decoded());
    } catch (const std::exception& e) {
        if (options_.log)
            options_.log(std::string("state file not written: ") + e.what());
    }
}

void Terminal::Log(const Request& request, const Session& session)
{
    if (!options_.log)
        return;
    options_.log(std::string(session.udp ? "udp" : "tcp") + " request " + std::to_string(request.header.code) + " " +
                 CodeName(request.header.code) + " reply number " + std::to_string(request.header.replyNumber) + ", " +
                 std::to_string(request.data.size()) + " data bytes");
}

// Each accessor takes the mutex and returns a copy, so callers on other threads never share state
// with Handle.
std::vector<AttendanceRecord> Terminal::Records() const
{
    std::lock_guard lock(mutex_);
    return log_.Decoded();
}

std::size_t Terminal::RecordCount() const
{
    std::lock_guard lock(mutex_);
    return log_.Count();
}

std::chrono::seconds Terminal::ClockOffset() const
{
    std::lock_guard lock(mutex_);
    return clock_.Offset();
}

bool Terminal::Disabled() const
{
    std::lock_guard lock(mutex_);
    return disabled_;
}

std::vector<LoggedRequest> Terminal::RequestLog() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

} // namespace tarvik::sim
