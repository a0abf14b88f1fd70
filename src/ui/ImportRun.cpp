/*
 * Runs a connection check or an import on one worker thread at a time and hands everything it
 * reports to the object's own thread through queued calls. The lines and progress the worker
 * reports are gathered into a shared batch, guarded by FBatchLock. Only the first addition to a
 * fresh batch posts a delivery. Reports that must keep their place (a device's start, the final
 * one) close the open batch first. The last queued call joins the worker and clears FRunning
 * before the final signals are sent.
 */
#include "ui/ImportRun.h"

#include "core/DayTime.h"
#include "device/DeviceConnection.h"
#include "device/PushConnection.h"
#include "import/DeviceImport.h"
#include "import/ImportRunGuard.h"
#include "sys/SystemError.h"
#include "ui/ImportSummary.h"

namespace tarvik {

TImportRun::TImportRun(TImportSaving saving, QObject* parent) : QObject(parent), FSaving(std::move(saving)) {}

TImportRun::~TImportRun()
{
    // Waits for a job that is still running, because the job uses this object.
    if (FThread.joinable())
        FThread.join();
}

bool TImportRun::StartCheck(std::vector<TEnrollDevice*> devices)
{
    return Start([this, devices = std::move(devices)] { return CheckJob(devices); });
}

bool TImportRun::StartImport(std::vector<TEnrollDevice*> devices)
{
    return Start([this, devices = std::move(devices)] { return ImportJob(devices); });
}

bool TImportRun::Start(std::function<std::function<void()>()> job)
{
    // A second start is refused while a run is under way.
    if (FRunning)
        return false;
    // Assigning to a joinable std::thread would call std::terminate.
    if (FThread.joinable())
        FThread.join();
    FRunning = true;
    FThread = std::thread([this, job = std::move(job)] {
        // The job runs on the worker and returns the report that the object's thread makes last.
        std::function<void()> last = job();
        PostInOrder([this, last = std::move(last)] {
            // The worker has already posted this call, so the join waits only for the end of its
            // lambda.
            FThread.join();
            FRunning = false;
            last();
        });
    });
    return true;
}

std::function<void()> TImportRun::CheckJob(const std::vector<TEnrollDevice*>& devices)
{
    std::vector<TEnrollDevConnectResult> results;
    results.reserve(devices.size());
    for (TEnrollDevice* device : devices) {
        // A check that throws is counted as a terminal that did not answer.
        TEnrollDevConnectResult result = ecrTimeout;
        try {
            result = CheckConnection(*device);
        } catch (...) {
            // An SDK that cannot be made reaches no terminal.
        }
        // What a push terminal sent waits in its spool: it is imported whether the terminal is
        // still heard or not.
        if (result != ecrOk && device->DeviceConnSettings.ConnectionType == edcPush &&
            PushSpoolReadable(device->DeviceId)) {
            const std::string text = "The terminal of " + device->DeviceName +
                                     " was not heard lately; the records it sent before are imported";
            AddLine(text, TEnrollLog(device->DeviceId, text, eltWarn));
            result = ecrOk;
        }
        results.push_back(result);
    }
    // One result per device, in the order the devices were given.
    return [this, results] { emit connectionChecked(results); };
}

std::function<void()> TImportRun::ImportJob(const std::vector<TEnrollDevice*>& devices)
{
    // One import run at a time on the machine: the background service's runs take the same lock.
    // A lock file that cannot be made keeps no one from importing.
    std::unique_ptr<TImportRunGuard> guard;
    // When TryTake throws ESystemError, the import goes ahead without a guard.
    try {
        guard = TImportRunGuard::TryTake();
        if (!guard) {
            const std::string text = "Another import is running; try again when it has ended";
            AddLine(text, TEnrollLog(0, text, eltError));
            // A refused run still reports that it finished, then that it was refused.
            return [this] {
                emit importFinished();
                emit importRefused();
            };
        }
    } catch (const sys::ESystemError&) {
    }
    AddLine(RunSeparatorLine(Now()));
    // The summary is written after every device's own lines.
    std::vector<TImportLogLine> summary{SummaryHeadingLine()};
    for (TEnrollDevice* device : devices) {
        // Closes the batch first, so that this device's start arrives after the previous device's
        // lines and before its own.
        PostInOrder([this, device] { emit importStarted(device); });
        summary.push_back(SummaryLine(*device, ImportOne(*device)));
    }
    for (const TImportLogLine& line : summary)
        AddLine(line);
    return [this] { emit importFinished(); };
}

TDeviceImportResult TImportRun::ImportOne(TEnrollDevice& device)
{
    const auto line = [this](const std::string& text, const TEnrollLog& log) { AddLine(text, log); };
    const auto report = [this](int32_t total, int32_t done) { SetProgress(total, done); };
    return ImportDevice(device, FSaving, line, report);
}

void TImportRun::AddLine(const std::string& text, const TEnrollLog& log)
{
    // The log record is copied into the batch, so the caller's text may end right after the call.
    Gather([&](TBatch& batch) { batch.lines.emplace_back(text, log); });
}

void TImportRun::AddLine(const TImportLogLine& line)
{
    AddLine(line.first, line.second);
}

void TImportRun::SetProgress(int total, int done)
{
    // Within one batch a later progress replaces the earlier one, so only the latest count is
    // delivered.
    Gather([&](TBatch& batch) { batch.progress.emplace(total, done); });
}

void TImportRun::Gather(const std::function<void(TBatch&)>& add)
{
    const std::lock_guard lock(FBatchLock);
    // Lines added before the posted delivery runs join the same batch: many lines cost a single
    // queued call.
    if (!FOpenBatch) {
        FOpenBatch = std::make_shared<TBatch>();
        Post([this, batch = FOpenBatch] { Deliver(batch); });
    }
    add(*FOpenBatch);
}

void TImportRun::PostInOrder(std::function<void()> report)
{
    const std::lock_guard lock(FBatchLock);
    // The next addition makes a new batch, whose delivery is queued after `report`.
    FOpenBatch.reset();
    Post(std::move(report));
}

void TImportRun::Deliver(const std::shared_ptr<TBatch>& batch)
{
    TBatch taken;
    {
        const std::lock_guard lock(FBatchLock);
        // Swapping under the lock empties the batch. If it is still the open one, dropping it
        // makes later lines start a new batch with its own delivery.
        std::swap(taken, *batch);
        if (FOpenBatch == batch)
            FOpenBatch.reset();
    }
    // The signals are sent outside the lock, so slow slots never hold up the worker's additions.
    if (!taken.lines.empty())
        emit logLines(taken.lines);
    if (taken.progress)
        emit progress(taken.progress->first, taken.progress->second);
}

void TImportRun::Post(std::function<void()> report)
{
    // Queued calls to this object run on its thread in the order they were posted.
    QMetaObject::invokeMethod(this, std::move(report), Qt::QueuedConnection);
}

} // namespace tarvik
