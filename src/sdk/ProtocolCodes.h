#pragma once

#include <cstdint>

namespace tarvik::protocol {

// Command and reply codes of the terminals' network protocol.
enum Code : uint16_t {
    kConnect = 1000,
    kExit = 1001,
    kEnableDevice = 1002,
    kDisableDevice = 1003,
    kRefreshData = 1013,
    kAuth = 1102,
    kOptionsRead = 11,
    kOptionsWrite = 12,
    kAttLogRead = 13,
    kClearAttLog = 15,
    kGetFreeSizes = 50,
    kGetTime = 201,
    kSetTime = 202,
    kPrepareData = 1500,
    kData = 1501,
    kFreeData = 1502,
    kDataRequest = 1503,
    kDataReady = 1504,
    kAckOk = 2000,
    kAckError = 2001,
    kAckUnauth = 2005,
    kAckUnknown = 65535,
};

// The attendance log's dataset code inside a DATA_REQUEST.
inline constexpr uint16_t kAttendanceDataset = kAttLogRead;

// Largest chunk that one DATA_READY may ask for.
inline constexpr uint32_t kMaxTcpChunk = 65472;
inline constexpr uint32_t kMaxUdpChunk = 16384;
// Largest DATA packet a terminal sends over UDP inside a PREPARE_DATA sequence.
inline constexpr uint32_t kMaxUdpDataPiece = 1024;

inline constexpr uint16_t kDefaultPort = 4370;

} // namespace tarvik::protocol
