#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sdk/AttendanceRecord.h"

namespace tarvik::sim {

// How the simulated terminal answers a dataset request.
enum class SendMode {
    kDirect,  // one DATA packet when the dataset fits one chunk, else one DATA packet per chunk
    kChunked, // ACK with the size, then each chunk as PREPARE_DATA, DATA packets and ACK
};

// How the packets of one answer are written to a TCP connection.
enum class TcpWrites {
    kSeparate, // each packet in a write of its own, as terminals do
    kCoalesce, // all packets of the answer in one write
    kSplit,    // each packet in several writes, with pauses between them
};

// One misbehaviour at a time, for testing how a client copes.
enum class Fault {
    kNone,
    kSilent,           // accepts connections and requests, answers nothing
    kCloseMidTransfer, // the first answer carrying dataset bytes stops halfway; the connection closes
    kGarbage,          // answers carrying dataset bytes are replaced by random bytes
    kWrongReplyNumber, // answers carrying dataset bytes carry another request's reply number
    kAbsurdSize,       // the dataset is announced as nearly 4 GiB
    kSlow,             // answers carrying dataset bytes wait `slowDelay` first
    kShortCount,       // the record count announced is one more than the log holds and sends
    kRefuseClear,      // clearing the log is answered with an error; the log stays
    kZeroCount,        // the free-sizes answer counts 0 attendance records while the log holds some
};

std::optional<SendMode> ParseSendMode(const std::string& text);
std::optional<TcpWrites> ParseTcpWrites(const std::string& text);
const char* TcpWritesName(TcpWrites writes);
const char* FaultName(Fault fault);
// The record layout named as --record-size spells it: "8", "8b" (the 8-byte layout with the time
// at byte 4), "16", "40" or "49".
std::optional<protocol::RecordLayout> ParseRecordLayout(const std::string& text);
const char* RecordLayoutName(protocol::RecordLayout layout);

struct TerminalSimOptions;
// Sets the fault named `text` (a Fault's name, or "refuse-tcp"); false for an unknown name.
bool SelectFault(const std::string& text, TerminalSimOptions& options);

struct TerminalSimOptions {
    std::string address = "127.0.0.1";
    uint16_t port = 0; // 0: the system picks a free port (TCP and UDP alike)
    std::string serialNumber = "TRVKSIM0000001";
    uint32_t commKey = 0; // 0: no key
    protocol::RecordLayout recordLayout = protocol::RecordLayout::k40;
    std::size_t generatedRecords = 0;
    // How many attendance records the terminal can hold, as its free-sizes answer says; 0: 100000,
    // or the records it holds when they are more.
    uint32_t capacity = 0;
    std::string csvPath;   // records from this file instead of generated ones
    std::string statePath; // when it exists, the log is read from it; every change is written to it
    SendMode sendMode = SendMode::kChunked;
    TcpWrites tcpWrites = TcpWrites::kSeparate;
    Fault fault = Fault::kNone;
    bool refuseTcp = false; // the TCP port refuses connections; only UDP works
    std::chrono::milliseconds slowDelay{2000};
    // How far the terminal's clock starts ahead of the computer's local time (behind when negative).
    std::chrono::seconds clockOffset{0};
    // Receives a line for each request; none by default.
    std::function<void(const std::string&)> log;
};

} // namespace tarvik::sim
