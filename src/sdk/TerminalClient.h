#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "sdk/Packet.h"
#include "sdk/ProtocolCodes.h"
#include "sdk/SdkTimeouts.h"
#include "sdk/Transport.h"

namespace tarvik::protocol {

struct Answer {
    uint16_t code = 0;
    uint16_t session = 0;
    std::vector<uint8_t> data;
};

// One session with a terminal: connecting and authenticating, numbered requests matched with
// their answers, and dataset transfers. Every wait is under a deadline; a failure that leaves
// the connection in doubt closes it, so IsConnected() says whether more requests make sense.
class TerminalClient {
public:
    // A stop requested through `stop` ends a dataset transfer before its next chunk.
    explicit TerminalClient(SdkTimeouts timeouts, TransportOpener open = OpenNetworkTransport,
                            std::stop_token stop = {});

    bool Connect(const std::string& host, uint16_t port, uint32_t commKey);
    bool IsConnected() const { return transport_ != nullptr; }
    // Why the last Connect failed; None after a success.
    TConnectFailure ConnectFailure() const { return failure_; }

    // Sends `code` and waits for its answer until `deadline` (by default, the answer timeout).
    std::optional<Answer> Request(uint16_t code, std::span<const uint8_t> data = {});
    std::optional<Answer> Request(uint16_t code, std::span<const uint8_t> data, Deadline deadline);
    // The same, refusing an answer whose data is longer than maxData before it is allocated.
    std::optional<Answer> Request(uint16_t code, std::span<const uint8_t> data, Deadline deadline, uint32_t maxData);

    // Bytes of a dataset received so far and the bytes announced, after each chunk.
    using TransferProgress = std::function<void(uint32_t received, uint32_t size)>;
    // Reads dataset `datasetCode` whole, refusing one announced larger than maxSize bytes.
    std::optional<std::vector<uint8_t>> ReadDataset(uint16_t datasetCode, uint32_t maxSize,
                                                    const TransferProgress& progress = {});

    // Ends the session (EXIT, answer awaited until `deadline`) and closes the connection.
    void Close(Deadline deadline);

    Deadline AnswerDeadline() const;

private:
    // No answer of the protocol is longer than a header and one chunk.
    static constexpr uint32_t kAnswerHeader = static_cast<uint32_t>(kHeaderSize);
    static constexpr uint32_t kMaxAnswerLength = kAnswerHeader + kMaxTcpChunk;

    TConnectFailure OpenSession(uint32_t commKey, Deadline deadline);
    std::optional<uint16_t> Send(uint16_t code, std::span<const uint8_t> data, Deadline deadline);
    // The next packet answering `replyNumber`; packets with another number or a wrong checksum
    // are not its answer and are skipped.
    bool AwaitAnswer(uint16_t replyNumber, Deadline deadline, std::vector<uint8_t>& packet,
                     uint32_t maxLength = kMaxAnswerLength);
    bool ReadChunk(uint32_t offset, uint32_t length, Deadline transferEnd, std::vector<uint8_t>& dataset);
    void Drop();

    SdkTimeouts timeouts_;
    TransportOpener open_;
    std::stop_token stop_;
    std::unique_ptr<Transport> transport_;
    TConnectFailure failure_ = TConnectFailure::None;
    uint16_t session_ = 0;
    uint16_t nextReplyNumber_ = 0;
    std::vector<uint8_t> packet_; // receive buffer, kept to spare allocations
};

} // namespace tarvik::protocol
