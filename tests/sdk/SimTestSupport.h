#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SimRecords.h"
#include "TempFiles.h"
#include "TerminalSim.h"
#include "sdk/AttendanceRecord.h"
#include "sdk/NetworkSdk.h"
#include "sdk/RecordTime.h"

namespace tarvik::test {

// Deadlines that a healthy simulator on loopback meets with a wide margin, even under sanitizers.
inline SdkTimeouts GenerousTimeouts()
{
    SdkTimeouts t;
    t.connect = std::chrono::milliseconds(5000);
    t.answer = std::chrono::milliseconds(5000);
    t.transfer = std::chrono::milliseconds(60000);
    return t;
}

// A punch of `userId` at `time`, by fingerprint.
inline protocol::AttendanceRecord Punch(std::string userId, protocol::RecordTime time, uint8_t inOut = 1)
{
    protocol::AttendanceRecord r;
    r.userId = std::move(userId);
    r.inOutMode = inOut;
    r.verifyMode = 1;
    r.time = protocol::EncodeRecordTime(time);
    return r;
}

// The punch that an operation file keeps of a record (SavedPunch): employee, in/out code, year,
// month, day, hour, minute.
inline std::tuple<int32_t, int32_t, int, int, int, int, int> SavedPunchOf(const protocol::AttendanceRecord& r)
{
    const protocol::RecordTime t = protocol::DecodeRecordTime(r.time);
    return {std::stoi(r.userId), r.inOutMode, t.year, t.month, t.day, t.hour, t.minute};
}

// A record as `layout` keeps it.
inline protocol::AttendanceRecord AsStored(const protocol::AttendanceRecord& record, protocol::RecordLayout layout)
{
    std::vector<uint8_t> bytes(protocol::RecordSize(layout));
    protocol::EncodeRecord(record, layout, bytes);
    return protocol::DecodeRecord(bytes, layout);
}

// What SSR_GetGeneralLogData delivers for one record.
struct Fetched {
    std::string enrollNumber;
    int32_t verifyMode = 0, inOutMode = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, workCode = 0;

    static Fetched Of(const protocol::AttendanceRecord& r)
    {
        const auto t = protocol::DecodeRecordTime(r.time);
        return {r.userId, r.verifyMode, r.inOutMode, t.year,   t.month,
                t.day,    t.hour,       t.minute,    t.second, static_cast<int32_t>(r.workCode)};
    }
    friend bool operator==(const Fetched&, const Fetched&) = default;
};

inline std::vector<Fetched> FetchAll(TerminalSdk& sdk, int32_t machine = 1)
{
    std::vector<Fetched> all;
    Fetched f;
    while (sdk.SSR_GetGeneralLogData(machine, f.enrollNumber, f.verifyMode, f.inOutMode, f.year, f.month, f.day, f.hour,
                                     f.minute, f.second, f.workCode)) {
        all.push_back(f);
    }
    return all;
}

// The first `count` records the simulator generates.
inline std::vector<protocol::AttendanceRecord> Generated(std::size_t count)
{
    std::vector<protocol::AttendanceRecord> records;
    for (std::size_t i = 0; i < count; ++i)
        records.push_back(sim::GeneratedRecord(i));
    return records;
}

inline std::vector<Fetched> Expected(const std::vector<protocol::AttendanceRecord>& records,
                                     protocol::RecordLayout layout)
{
    std::vector<Fetched> all;
    for (const auto& r : records)
        all.push_back(Fetched::Of(AsStored(r, layout)));
    return all;
}

inline sim::TerminalSimOptions SimWith(std::size_t records, protocol::RecordLayout layout = protocol::RecordLayout::k40)
{
    sim::TerminalSimOptions o;
    o.generatedRecords = records;
    o.recordLayout = layout;
    return o;
}

// A fresh folder for the simulator's record files.
class SimFolderTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        const auto path = dir_.path() / name;
        WriteFile(path, text);
        return path.string();
    }

private:
    TempDir dir_;
};

} // namespace tarvik::test
