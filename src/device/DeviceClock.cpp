/*
 * Reads and sets a terminal's clock through the shared SDK, working in local wall-clock seconds
 * with std::chrono. SyncDeviceClock connects in the way the device type needs, measures how far
 * the terminal's clock is from local time, writes the local time to the terminal and refreshes its
 * data. It disconnects before returning, including when the connection failed. Local time comes
 * from the localNow function that is passed in.
 */
#include "device/DeviceClock.h"

#include <ctime>

#include "device/DeviceConnection.h"
#include "device/SharedSdk.h"
#include "sys/Clock.h"

namespace tarvik {

using namespace std::chrono;

namespace {

struct Civil {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

Civil CivilOf(local_seconds moment)
{
    // floor, not truncation, so a moment before the epoch still falls on its own calendar day.
    const local_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss clock{moment - day};
    return {static_cast<int32_t>(date.year()),
            static_cast<int32_t>(unsigned(date.month())),
            static_cast<int32_t>(unsigned(date.day())),
            static_cast<int32_t>(clock.hours().count()),
            static_cast<int32_t>(clock.minutes().count()),
            static_cast<int32_t>(clock.seconds().count())};
}

// A terminal's reading as a moment; a day that its month does not have counts on into the next.
local_seconds MomentOf(const Civil& c)
{
    // Counting on from day 1 lets an overflowing reading roll over: 2023-02-30 becomes March 2,
    // and hour 24 becomes the next day.
    return local_days{year{c.year} / month{static_cast<unsigned>(c.month)} / day{1}} + days{c.day - 1} + hours{c.hour} +
           minutes{c.minute} + seconds{c.second};
}

} // namespace

local_seconds LocalNow()
{
    // The platform's time zone is applied through LocalTime, and the result keeps whole seconds
    // only.
    const std::time_t now = system_clock::to_time_t(system_clock::now());
    const std::tm parts = sys::LocalTime(now);
    return local_days{year{parts.tm_year + 1900} / (parts.tm_mon + 1) / parts.tm_mday} + hours{parts.tm_hour} +
           minutes{parts.tm_min} + seconds{parts.tm_sec};
}

std::optional<seconds> ReadClockDrift(TerminalSdk& sdk, int32_t machine, const std::function<local_seconds()>& localNow)
{
    Civil read;
    // An unreadable clock gives no drift, but SyncDeviceClock still goes on to set the time.
    if (!sdk.GetDeviceTime(machine, read.year, read.month, read.day, read.hour, read.minute, read.second))
        return std::nullopt;
    // The drift is positive when the terminal is ahead: a terminal showing 10:00:30 against a
    // local 10:00:00 gives +30 s.
    return MomentOf(read) - localNow();
}

TClockSync SyncDeviceClock(TEnrollDevice& device, const std::function<local_seconds()>& localNow)
{
    TClockSync result;
    const TEnrollDevConnectResult connected =
        device.DeviceType == edtZKVer3 ? ConnectZKVer3(device) : ConnectStandard(device);
    result.connected = connected == ecrOk;
    if (result.connected) {
        TerminalSdk& sdk = CreateSharedSdk();
        const int32_t machine = device.FFingerPrintDevID;
        result.drift = ReadClockDrift(sdk, machine, localNow);
        // localNow is called a second time here, so the time written is taken after the reading,
        // not at the moment the drift was measured.
        const Civil now = CivilOf(localNow());
        // RefreshData runs only when the set succeeds, and `set` is true only when both calls
        // succeed.
        result.set = sdk.SetDeviceTime(machine, now.year, now.month, now.day, now.hour, now.minute, now.second) &&
                     sdk.RefreshData(machine);
    }
    DisconnectDevice(device);
    return result;
}

} // namespace tarvik
