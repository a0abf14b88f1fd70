/*
 * Holds one session with a terminal over a Transport and reads its datasets. OpenNetworkTransport
 * tries TCP and then UDP. Connect opens the transport and the session: CONNECT, then AUTH with a
 * scrambled comm key when asked, then an option write. ReadDataset takes a dataset whole from one
 * answer, or in chunks asked for with DATA_READY. Each request goes through Send, which stamps the
 * session and the next reply number, and AwaitAnswer, which waits for that reply number. A failed
 * send or receive calls Drop, so later requests fail at once until Connect succeeds again; packet_
 * is the one receive buffer that all answers share.
 */
#include "sdk/TerminalClient.h"

#include <algorithm>
#include <utility>

#include "sdk/ByteOrder.h"
#include "sdk/CommKey.h"
#include "sdk/Packet.h"
#include "sdk/ProtocolCodes.h"

namespace tarvik::protocol {

namespace {
// The answer to a dataset request that announces the size: a flag and three u32.
constexpr uint32_t kSizeAnswerData = 13;
// Enough for a million 40-byte records in one allocation.
constexpr uint32_t kReserveUpFront = 48u << 20;
} // namespace

// Each attempt gets its own full connectTimeout, so opening can take up to twice that. why is
// written only for a name not found or a TCP refusal; a failed UDP attempt adds no reason.
std::unique_ptr<Transport> OpenNetworkTransport(const std::string& host, uint16_t port, Clock::duration connectTimeout,
                                                TConnectFailure& why)
{
    TConnectFailure tcpFailure = TConnectFailure::None;
    if (auto tcp = OpenTcpTransport(host, port, Clock::now() + connectTimeout, &tcpFailure))
        return tcp;
    // A name that is not found over TCP is not found over UDP either.
    if (tcpFailure == TConnectFailure::NameNotFound) {
        why = tcpFailure;
        return nullptr;
    }
    // A terminal that refused TCP may answer on UDP; if it does not, the refusal says why.
    if (tcpFailure == TConnectFailure::Refused)
        why = tcpFailure;
    return OpenUdpTransport(host, port, Clock::now() + connectTimeout);
}

TerminalClient::TerminalClient(SdkTimeouts timeouts, TransportOpener open, std::stop_token stop)
    : timeouts_(timeouts), open_(std::move(open)), stop_(std::move(stop))
{
}

Deadline TerminalClient::AnswerDeadline() const
{
    return Clock::now() + timeouts_.answer;
}

// Example: if TCP is refused and CONNECT over UDP goes unanswered, failure_ ends as Refused rather
// than NoAnswer.
bool TerminalClient::Connect(const std::string& host, uint16_t port, uint32_t commKey)
{
    Drop();
    TConnectFailure opening = TConnectFailure::None;
    transport_ = open_(host, port, timeouts_.connect, opening);
    // CONNECT and AUTH share one deadline: the connect timeout, counted from now.
    failure_ = transport_ ? OpenSession(commKey, Clock::now() + timeouts_.connect) : TConnectFailure::NoAnswer;
    if (failure_ == TConnectFailure::None)
        return true;
    // Silence after a refused TCP connection is the refusal's; a name not found stands alone.
    if (failure_ == TConnectFailure::NoAnswer && opening != TConnectFailure::None)
        failure_ = opening;
    Drop();
    return false;
}

// Resetting the session and reply number sends CONNECT with session 0 and reply number 0. The
// session in its answer stamps every later packet, AUTH included.
TConnectFailure TerminalClient::OpenSession(uint32_t commKey, Deadline deadline)
{
    session_ = 0;
    nextReplyNumber_ = 0;
    auto answer = Request(kConnect, {}, deadline);
    if (!answer)
        return TConnectFailure::NoAnswer;
    session_ = answer->session;
    if (answer->code == kAckUnauth) {
        const auto auth = ScrambleCommKey(commKey, session_);
        answer = Request(kAuth, auth, deadline);
        if (!answer)
            return TConnectFailure::NoAnswer;
        if (answer->code == kAckUnauth)
            return TConnectFailure::WrongKey;
    }
    // After CONNECT or AUTH, any answer other than ACK_OK counts as NoAnswer.
    if (answer->code != kAckOk)
        return TConnectFailure::NoAnswer;
    // Asks for the 40-byte record; terminals that do not know the option answer otherwise.
    std::vector<uint8_t> build;
    AppendText(build, "SDKBuild=1");
    // Only the arrival of an answer counts here, within the answer timeout rather than the connect
    // deadline. Its code is not checked.
    return Request(kOptionsWrite, build) ? TConnectFailure::None : TConnectFailure::NoAnswer;
}

std::optional<uint16_t> TerminalClient::Send(uint16_t code, std::span<const uint8_t> data, Deadline deadline)
{
    if (!transport_)
        return std::nullopt;
    // The number is used up even when the send fails, and it wraps from 65535 to 0.
    const uint16_t replyNumber = nextReplyNumber_++;
    if (!transport_->Send(BuildPacket(code, session_, replyNumber, data), deadline)) {
        Drop();
        return std::nullopt;
    }
    return replyNumber;
}

// Skips packets with a bad checksum and answers to other reply numbers, such as late answers to
// earlier requests. A failed receive drops the transport.
bool TerminalClient::AwaitAnswer(uint16_t replyNumber, Deadline deadline, std::vector<uint8_t>& packet,
                                 uint32_t maxLength)
{
    while (transport_) {
        if (!transport_->Receive(packet, maxLength, deadline)) {
            Drop();
            return false;
        }
        if (!HasValidChecksum(packet))
            continue;
        // HasValidChecksum rejects packets shorter than a header, so ParsePacket here always has a
        // value.
        if (ParsePacket(packet)->header.replyNumber == replyNumber)
            return true;
    }
    return false;
}

std::optional<Answer> TerminalClient::Request(uint16_t code, std::span<const uint8_t> data)
{
    return Request(code, data, AnswerDeadline());
}

std::optional<Answer> TerminalClient::Request(uint16_t code, std::span<const uint8_t> data, Deadline deadline)
{
    return Request(code, data, deadline, kMaxTcpChunk);
}

// The data is copied out because the next answer overwrites packet_.
std::optional<Answer> TerminalClient::Request(uint16_t code, std::span<const uint8_t> data, Deadline deadline,
                                              uint32_t maxData)
{
    const auto replyNumber = Send(code, data, deadline);
    if (!replyNumber || !AwaitAnswer(*replyNumber, deadline, packet_, kAnswerHeader + maxData))
        return std::nullopt;
    const auto view = ParsePacket(packet_);
    return Answer{view->header.code, view->header.session, {view->data.begin(), view->data.end()}};
}

std::optional<std::vector<uint8_t>> TerminalClient::ReadDataset(uint16_t datasetCode, uint32_t maxSize,
                                                                const TransferProgress& progress)
{
    const Deadline transferEnd = Clock::now() + timeouts_.transfer;
    const auto within = [&] { return std::min(AnswerDeadline(), transferEnd); };

    std::vector<uint8_t> request;
    AppendU8(request, 1);
    AppendU16(request, datasetCode);
    AppendU32(request, 0);
    AppendU32(request, 0);
    // A dataset sent whole in the answer is bounded by maxSize before it is received.
    auto answer = Request(kDataRequest, request, within(), std::min(kMaxTcpChunk, std::max(maxSize, kSizeAnswerData)));
    if (!answer)
        return std::nullopt;

    std::vector<uint8_t> dataset;
    if (answer->code == kData) {
        // Checked again because the cap above may exceed maxSize when it is raised to 13.
        if (answer->data.size() > maxSize) {
            Drop();
            return std::nullopt;
        }
        dataset = std::move(answer->data);
    } else if (answer->code == kAckOk && answer->data.size() >= 5) {
        // The size follows the flag byte, so five bytes are enough to read it.
        const uint32_t size = ReadU32(answer->data.data() + 1);
        if (size > maxSize) {
            // Refused before anything is allocated; the terminal may release its buffer.
            Request(kFreeData, {}, within());
            return std::nullopt;
        }
        // Room grows with what actually arrives beyond a first share, so an announcement alone
        // never takes much memory.
        dataset.reserve(std::min(size, kReserveUpFront));
        for (uint32_t offset = 0; offset < size;) {
            // Example: 100000 bytes over TCP arrive in chunks of 65472 and 34528.
            const uint32_t length = std::min(size - offset, transport_->MaxChunk());
            // A stop request is seen only here, between chunks. Stopping or a failed chunk drops
            // the transport and returns nothing, not even the chunks already received.
            if (stop_.stop_requested() || !ReadChunk(offset, length, transferEnd, dataset)) {
                Drop();
                return std::nullopt;
            }
            offset += length;
            if (progress)
                progress(offset, size);
        }
    } else {
        // Any other answer code drops the transport.
        Drop();
        return std::nullopt;
    }
    // The dataset is whole: releasing the terminal's buffer is a courtesy whose answer changes
    // nothing.
    Request(kFreeData, {}, within());
    return dataset;
}

// Accepts two kinds of answer to one DATA_READY, all under its reply number. One is a single DATA
// of exactly length bytes. The other is PREPARE_DATA announcing length, then DATA pieces that add
// up to exactly that, then a closing ACK_OK. Each wait gets a fresh answer timeout, never past
// transferEnd.
bool TerminalClient::ReadChunk(uint32_t offset, uint32_t length, Deadline transferEnd, std::vector<uint8_t>& dataset)
{
    const auto within = [&] { return std::min(AnswerDeadline(), transferEnd); };
    std::vector<uint8_t> request;
    AppendU32(request, offset);
    AppendU32(request, length);
    const auto replyNumber = Send(kDataReady, request, within());
    if (!replyNumber || !AwaitAnswer(*replyNumber, within(), packet_))
        return false;

    auto view = ParsePacket(packet_);
    if (view->header.code == kData) {
        if (view->data.size() != length)
            return false;
        dataset.insert(dataset.end(), view->data.begin(), view->data.end());
        return true;
    }
    if (view->header.code != kPrepareData || view->data.size() < 4 || ReadU32(view->data.data()) != length) {
        return false;
    }
    for (uint32_t received = 0; received < length;) {
        if (!AwaitAnswer(*replyNumber, within(), packet_))
            return false;
        view = ParsePacket(packet_);
        // A piece larger than what remains fails the chunk, so received never passes length.
        if (view->header.code != kData || view->data.size() > length - received)
            return false;
        dataset.insert(dataset.end(), view->data.begin(), view->data.end());
        received += static_cast<uint32_t>(view->data.size());
    }
    return AwaitAnswer(*replyNumber, within(), packet_) && ParsePacket(packet_)->header.code == kAckOk;
}

// The answer to EXIT is not checked, and the transport is dropped either way.
void TerminalClient::Close(Deadline deadline)
{
    if (transport_)
        Request(kExit, {}, deadline);
    Drop();
}

void TerminalClient::Drop()
{
    // session_ and nextReplyNumber_ keep their values until the next OpenSession resets them.
    transport_.reset();
}

} // namespace tarvik::protocol
