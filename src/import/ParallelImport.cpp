/*
 * Imports a set of devices on a small pool of worker threads, each device into its own copy. A
 * deque of pending slots, each with the earliest time it may start, is shared under one mutex.
 * Workers take the first ready slot, import it without the lock, and put it back with a delay when
 * the terminal did not answer and tries remain. A stop wakes every waiter, and slots still queued
 * after the workers join are reported as ended without another try.
 */
#include "import/ParallelImport.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "device/SharedSdk.h"

namespace tarvik {

namespace {

using Clock = std::chrono::steady_clock;

std::string DriftText(std::chrono::seconds drift)
{
    const auto count = drift.count();
    // For example, a drift of -5 s reads "5 s behind the computer's", and +5 s reads "5 s ahead of
    // the computer's".
    if (count == 0)
        return "The terminal's clock was right";
    return "The terminal's clock was " + std::to_string(count < 0 ? -count : count) + " s " +
           (count < 0 ? "behind" : "ahead of") + " the computer's";
}

class TImportPool {
public:
    TImportPool(TSharedDevicesList& list, const std::vector<int32_t>& indexes, const TParallelImportOptions& options,
                const TParallelImportEvents& events, std::stop_token stop)
        : FList(list), FOptions(options), FEvents(events), FStop(std::move(stop)), FReports(indexes.size())
    {
        for (std::size_t slot = 0; slot < indexes.size(); ++slot) {
            FReports[slot].index = indexes[slot];
            FReports[slot].name = list.Name(indexes[slot]);
            FQueue.push_back({slot, Clock::now()});
        }
    }

    std::vector<TDeviceReport> Run()
    {
        // The callback takes the lock before notifying, so a worker that checked for a stop under
        // the lock but has not yet begun waiting cannot miss the wake-up.
        const std::stop_callback wake(FStop, [this] {
            const std::lock_guard lock(FLock);
            FChanged.notify_all();
        });
        const auto threads = static_cast<std::size_t>(std::max(1, FOptions.parallel));
        std::vector<std::thread> workers;
        // No more threads start than there are devices: with parallel 4 and two devices, two
        // workers start, and a parallel of 0 or less still gives one.
        for (std::size_t i = 0; i < std::min(threads, FQueue.size()); ++i)
            workers.emplace_back([this] { Work(); });
        for (std::thread& worker : workers)
            worker.join();
        // What a stop left waiting ends here: devices that never started, and those between tries.
        for (const Pending& pending : FQueue)
            FEvents.ended(pending.slot, FReports[pending.slot]);
        return std::move(FReports);
    }

private:
    struct Pending {
        std::size_t slot;
        Clock::time_point notBefore;
    };

    void Work()
    {
        // This thread's connections go through an SDK object of its own, whose transfers end at a stop.
        const TThreadSdk sdk(FStop);
        std::unique_lock lock(FLock);
        while (!FStop.stop_requested()) {
            const auto ready = std::find_if(FQueue.begin(), FQueue.end(),
                                            [](const Pending& p) { return p.notBefore <= Clock::now(); });
            if (ready != FQueue.end()) {
                const std::size_t slot = ready->slot;
                FQueue.erase(ready);
                // The lock is dropped for the import itself so that other workers can take slots
                // meanwhile. FBusy keeps an idle worker from exiting while a slot may still come
                // back.
                ++FBusy;
                lock.unlock();
                const bool again = ImportOne(slot);
                lock.lock();
                --FBusy;
                if (again)
                    FQueue.push_back({slot, Clock::now() + FOptions.retryDelay});
                FChanged.notify_all();
            } else if (FQueue.empty()) {
                if (FBusy == 0)
                    break;
                // A device under way may come back for another try.
                FChanged.wait(lock);
            } else {
                const auto next =
                    std::min_element(FQueue.begin(), FQueue.end(),
                                     [](const Pending& a, const Pending& b) { return a.notBefore < b.notBefore; });
                // Sleeps until the earliest retry is due, or until a slot is returned or a stop
                // wakes it.
                FChanged.wait_until(lock, next->notBefore);
            }
        }
        // Wakes the other workers so that they too see the stop or the empty queue and leave.
        FChanged.notify_all();
    }

    // One try of the device in `slot`; true when it is to be tried again later.
    bool ImportOne(std::size_t slot)
    {
        TDeviceReport& report = FReports[slot];
        auto device = FList.Copy(report.index);
        report.started = true;
        ++report.attempts;
        // Events are called outside the lock from several workers at once, so their handlers must
        // accept concurrent calls.
        const auto line = [&](const std::string& text, const TEnrollLog& log) {
            FEvents.line(slot, report.name, log.LogType, text);
        };
        report.result = ImportDevice(*device, FList.Saving(report.index), line, {});
        report.records = device->EnrollOperation.OperTotalEnrolls;
        report.isPushDevice = device->DeviceConnSettings.ConnectionType == edcPush;
        // With attempts 3, the first two unanswered tries are queued again and the third one's
        // result is final.
        if (report.result.outcome == TImportOutcome::NotConnected && report.attempts < FOptions.attempts &&
            !FStop.stop_requested()) {
            const auto delay = std::chrono::duration_cast<std::chrono::seconds>(FOptions.retryDelay);
            FEvents.line(slot, report.name, eltWarn,
                         "The terminal did not answer; trying again in " + std::to_string(delay.count()) + " s");
            return true;
        }
        // A pushing terminal sets its clock from the receiver's answers and cannot be reached to set it.
        if (report.result.outcome == TImportOutcome::Imported && FOptions.syncClock && !report.isPushDevice &&
            !FStop.stop_requested())
            SyncClock(slot, *device, report);
        FEvents.ended(slot, report);
        return false;
    }

    void SyncClock(std::size_t slot, TEnrollDevice& device, TDeviceReport& report)
    {
        // A throw while setting the clock becomes an error line, and the import's result stands.
        try {
            report.clock = SyncDeviceClock(device, LocalNow);
        } catch (const std::exception& e) {
            FEvents.line(slot, report.name, eltError, std::string("The terminal's clock was not set: ") + e.what());
            return;
        }
        const TClockSync& clock = *report.clock;
        if (clock.drift)
            FEvents.line(slot, report.name, eltInfo, DriftText(*clock.drift));
        if (clock.set)
            FEvents.line(slot, report.name, eltOk, "The terminal's clock is set to the computer's");
        else
            FEvents.line(slot, report.name, eltWarn,
                         clock.connected ? "The terminal refused to set its clock"
                                         : "The terminal did not answer; its clock is not set");
    }

    TSharedDevicesList& FList;
    const TParallelImportOptions& FOptions;
    const TParallelImportEvents& FEvents;
    std::stop_token FStop;
    std::vector<TDeviceReport> FReports; // each touched by the thread importing its device only
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<Pending> FQueue; // under FLock
    int FBusy = 0;              // under FLock
};

} // namespace

std::vector<TDeviceReport> ImportDevices(TSharedDevicesList& list, const std::vector<int32_t>& indexes,
                                         const TParallelImportOptions& options, const TParallelImportEvents& events,
                                         std::stop_token stop)
{
    // Runs on the calling thread and returns only after every worker has joined.
    return TImportPool(list, indexes, options, events, std::move(stop)).Run();
}

} // namespace tarvik
