#pragma once
// TImportRun: the import window's work with the terminals, on a thread of its own so that the
// window keeps painting and showing the log while terminals answer or their deadlines run out.
// One job at a time: the connection check of some devices, or the import of some devices one
// after the other. What a job reports arrives on the thread that owns this object, in the order
// it happened: each import's start, its log lines and its progress; and last the job's end,
// when the next job may start.
//
// The devices belong to the program's device list; while a job runs, nothing else may touch them.

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/EnrollDevice.h"
#include "import/DeviceImport.h"
#include "import/ImportSaving.h"

namespace tarvik {

// A log line and the record it came from.
using TImportLogLine = std::pair<std::string, TEnrollLog>;

class TImportRun : public QObject {
    Q_OBJECT

public:
    explicit TImportRun(TImportSaving saving, QObject* parent = nullptr);
    // Waits for a job still running; what it reports after that is dropped.
    ~TImportRun() override;

    bool isRunning() const { return FRunning; }

    // CheckConnection of each device in order; connectionChecked gives the results in that order.
    // A push device whose terminal was not heard lately but whose spool can be read counts as
    // answering, with a warning line. False, and nothing started, while a job runs.
    bool StartCheck(std::vector<TEnrollDevice*> devices);
    // ImportData of each device in order, each with the saving steps, under the machine's run lock.
    // An error in one device's import or in its saving becomes an error line of that device, and
    // the next device follows. The run's lines begin with a separator that gives its time and end
    // with a summary line per device.
    bool StartImport(std::vector<TEnrollDevice*> devices);

signals:
    // The end of a connection check.
    void connectionChecked(const std::vector<TEnrollDevConnectResult>& results);
    void importStarted(TEnrollDevice* device);
    // The log lines written since the last report, in order.
    void logLines(const std::vector<TImportLogLine>& lines);
    // The latest progress of the running import; reports that came faster than the window took
    // them are summed up by the last one.
    void progress(int total, int done);
    // The end of an import job.
    void importFinished();
    // After the end of an import job that imported nothing, since another import run (of the
    // background service or of another window) held the machine's run lock.
    void importRefused();

private:
    // Reports that may come quickly (lines, progress), handed over together.
    struct TBatch {
        std::vector<TImportLogLine> lines;
        std::optional<std::pair<int, int>> progress;
    };

    // `job` runs on the run's thread and returns its last report, which comes once the job has ended.
    bool Start(std::function<std::function<void()>()> job);
    std::function<void()> CheckJob(const std::vector<TEnrollDevice*>& devices);
    std::function<void()> ImportJob(const std::vector<TEnrollDevice*>& devices);
    TDeviceImportResult ImportOne(TEnrollDevice& device);

    // From the run's thread. A batch is posted when its first report comes and takes every report
    // that comes before it is delivered; a report posted in order closes the open batch, so that
    // nothing gathered after it is delivered before it.
    void AddLine(const std::string& text, const TEnrollLog& log);
    void AddLine(const TImportLogLine& line);
    void SetProgress(int total, int done);
    void Gather(const std::function<void(TBatch&)>& add);
    void PostInOrder(std::function<void()> report);
    void Deliver(const std::shared_ptr<TBatch>& batch);
    void Post(std::function<void()> report);

    TImportSaving FSaving;
    std::thread FThread;
    bool FRunning = false;
    std::mutex FBatchLock;
    std::shared_ptr<TBatch> FOpenBatch; // under FBatchLock
};

} // namespace tarvik
