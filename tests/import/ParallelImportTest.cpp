/*
 * Tests the parallel import of a device list against simulated terminals: retries for terminals
 * that do not answer, a stop before any device starts, and a stop during the wait between tries.
 * ImportAll sends every device of the list through ImportDevices and gathers the reports, the log
 * lines as "device: text" and the names of devices whose end was told.
 */
#include "import/ParallelImport.h"
#include "ImportTestSupport.h"
#include "env/PackedFile.h"
#include "sdk/ProtocolCodes.h"

namespace tarvik::test {
namespace {

struct RunResult {
    std::vector<TDeviceReport> reports;
    std::vector<std::string> lines; // "device: text"
    std::vector<std::string> ended;
};

RunResult ImportAll(TEnrollDevicesList& devices, TParallelImportOptions options, TStopSignal& stop)
{
    RunResult run;
    // The events may come from more than one worker when devices import in parallel, so each
    // appends under this mutex.
    std::mutex lock;
    TParallelImportEvents events;
    events.line = [&](std::size_t, const std::string& device, TEnrollLogType, const std::string& text) {
        const std::lock_guard guard(lock);
        run.lines.push_back(device + ": " + text);
    };
    events.ended = [&](std::size_t, const TDeviceReport& report) {
        const std::lock_guard guard(lock);
        run.ended.push_back(report.name);
    };
    std::vector<int32_t> indexes;
    for (int32_t i = 0; i < devices.Count(); ++i)
        indexes.push_back(i);
    TSharedDevicesList shared(devices);
    run.reports = ImportDevices(shared, indexes, options, events, stop);
    return run;
}

TEST_F(ImportTest, ATerminalThatDidNotAnswerIsTriedAgainAndOneThatFailedIsNot)
{
    AddTerminal("Good", SimWith(10));
    auto& silent = AddTerminal("Silent", Silent());
    sim::TerminalSimOptions garbage = SimWith(10);
    garbage.fault = sim::Fault::kGarbage;
    AddTerminal("Garbage", garbage);

    TParallelImportOptions options;
    options.parallel = 2;
    options.retryDelay = std::chrono::milliseconds(0);
    TStopSignal stop;
    const RunResult run = ImportAll(devices, options, stop);

    ASSERT_EQ(run.reports.size(), 3u);
    EXPECT_EQ(run.reports[0].name, "Good");
    EXPECT_EQ(run.reports[0].result.outcome, TImportOutcome::Imported);
    EXPECT_EQ(run.reports[0].attempts, 1);
    EXPECT_EQ(run.reports[1].result.outcome, TImportOutcome::NotConnected);
    // Only the silent terminal is tried again: three attempts, each opening one TCP connection,
    // with two "trying again" lines between them, while the terminal answering with garbage fails
    // after one.
    EXPECT_EQ(run.reports[1].attempts, 3);
    const auto requests = silent.RequestLog();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const sim::LoggedRequest& r) { return r.code == protocol::kConnect && !r.udp; }),
              3);
    EXPECT_EQ(run.reports[2].result.outcome, TImportOutcome::Failed);
    EXPECT_EQ(run.reports[2].attempts, 1);
    EXPECT_EQ(
        std::count(run.lines.begin(), run.lines.end(), "Silent: The terminal did not answer; trying again in 0 s"), 2);
    EXPECT_EQ(run.ended.size(), 3u);

    // The list in memory and its file hold the imported device's operation, and no movements.
    EXPECT_EQ(devices[0].EnrollOperation.OperTotalEnrolls, 10);
    EXPECT_EQ(devices[0].EnrollOperation.Count(), 0u);
    EXPECT_NE(devices[0].EnrollOperation.OperId, 0);
    std::string text;
    ASSERT_TRUE(ReadPackedText(GetDevicesFilePath(), text));
    TEnrollDevicesList saved;
    ASSERT_TRUE(saved.LoadFromJson(text));
    EXPECT_EQ(saved[0].EnrollOperation.OperId, devices[0].EnrollOperation.OperId);
}

TEST_F(ImportTest, AStopLetsNoFurtherDeviceStart)
{
    auto& first = AddTerminal("First", SimWith(10));
    auto& second = AddTerminal("Second", SimWith(10));
    TStopSignal stop;
    // Stopping before the run means neither terminal receives any request, yet every device still
    // gets its report and its end event.
    stop.Request();
    const RunResult run = ImportAll(devices, {}, stop);
    ASSERT_EQ(run.reports.size(), 2u);
    for (const TDeviceReport& report : run.reports) {
        EXPECT_FALSE(report.started) << report.name;
        EXPECT_FALSE(report.Succeeded()) << report.name;
    }
    EXPECT_TRUE(first.RequestLog().empty());
    EXPECT_TRUE(second.RequestLog().empty());
    EXPECT_EQ(run.ended.size(), 2u) << "each device's end is told";
}

TEST_F(ImportTest, AStopEndsTheWaitBeforeAnotherTry)
{
    AddTerminal("Silent", Silent());
    TParallelImportOptions options;
    // An hour's delay would hold the test for an hour unless the stop raised from the retry line
    // ends the wait at once, leaving a single attempt.
    options.retryDelay = std::chrono::hours(1);
    TStopSignal stop;
    TParallelImportEvents events;
    events.line = [&](std::size_t, const std::string&, TEnrollLogType, const std::string& text) {
        if (text.find("trying again") != std::string::npos)
            stop.Request();
    };
    int ended = 0;
    events.ended = [&](std::size_t, const TDeviceReport&) { ++ended; };
    TSharedDevicesList shared(devices);
    const auto reports = ImportDevices(shared, {0}, options, events, stop);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].attempts, 1);
    EXPECT_EQ(ended, 1);
}

} // namespace
} // namespace tarvik::test
