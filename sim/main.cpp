// tarvik-terminal-sim: one simulated fingerprint terminal on TCP and UDP of one port.
#include <CLI/CLI.hpp>
#include <iostream>
#include <mutex>
#include <stop_token>

#include "PushTerminal.h"
#include "SimOptions.h"
#include "TerminalSim.h"
#include "sys/StopRequests.h"

namespace {

// Keeps usage errors at 2, apart from the 1 returned when the simulator itself fails.
constexpr int kUsageError = 2;

// Plays a pushing terminal, reporting on standard output, until it is done or stopped.
int RunPushMode(tarvik::sim::PushTerminalOptions& push)
{
    std::stop_source stop;
    // The callback given to TStopRequests requests the stop that RunPushTerminal's token is
    // watching.
    const tarvik::sys::TStopRequests requests([&stop] { stop.request_stop(); });
    // std::endl flushes after each line, so a process reading the pipe sees each report at once.
    push.report = [](const std::string& line) { std::cout << line << std::endl; };
    try {
        tarvik::sim::RunPushTerminal(push, stop.get_token());
    } catch (const std::exception& e) {
        std::cerr << "tarvik-terminal-sim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tarvik::sim;
    TerminalSimOptions options;
    std::string sendMode = "chunked";
    // The default comes from the options' own value, so the help text shows the real default.
    std::string tcpWrites = TcpWritesName(options.tcpWrites);
    std::string fault = "none";
    int slowMs = static_cast<int>(options.slowDelay.count());

    CLI::App app{"Simulates a fingerprint attendance terminal on TCP and UDP of one port.", "tarvik-terminal-sim"};
    app.set_version_flag("--version", std::string("tarvik-terminal-sim ") + TARVIK_VERSION_TEXT);
    app.add_option("--address", options.address, "address to serve on")->capture_default_str();
    app.add_option("--port", options.port, "port to serve on; 0 lets the system pick one (printed first)")
        ->capture_default_str();
    app.add_option("--serial", options.serialNumber, "serial number")->capture_default_str();
    app.add_option("--key", options.commKey, "communication key; 0 for none")->capture_default_str();
    // Kept as text until parsing succeeds; the check below makes the later dereference of
    // ParseRecordLayout hold.
    std::string recordLayout = "40";
    app.add_option("--record-size", recordLayout,
                   "attendance record layout in bytes: 8, 8b (8 bytes, the time at byte 4 instead of 3), 16, 40 "
                   "or 49")
        ->check([](const std::string& text) { return ParseRecordLayout(text) ? "" : "unknown record layout " + text; })
        ->capture_default_str();
    auto* generated = app.add_option("--records", options.generatedRecords, "how many generated records the log holds")
                          ->capture_default_str();
    app.add_option("--capacity", options.capacity,
                   "attendance records the terminal can hold; 0: 100000, or the records it holds when more")
        ->capture_default_str();
    // excludes means --csv and --records cannot be given together.
    app.add_option("--csv", options.csvPath, "records from a CSV file: user id,in/out mode,verify mode,date-time")
        ->check(CLI::ExistingFile)
        ->excludes(generated);
    app.add_option("--state", options.statePath,
                   "state file: the log is read from it when it exists and written to it on every change");
    app.add_option("--send", sendMode, "how a dataset is sent: direct or chunked")
        ->check(CLI::IsMember({"direct", "chunked"}))
        ->capture_default_str();
    app.add_option("--tcp", tcpWrites,
                   "how the packets of an answer are written on TCP: separate (one write each, as terminals do), "
                   "coalesce (one write for all) or split (several writes each, with pauses)")
        ->check(CLI::IsMember({"separate", "coalesce", "split"}))
        ->capture_default_str();
    app.add_option(
           "--fault", fault,
           "fault to play: none, refuse-tcp, silent, close-mid-transfer, garbage, wrong-reply-number, "
           "absurd-size, slow, short-count (one record more announced than sent), refuse-clear, zero-count (the "
           "free sizes count no records while the log holds some)")
        ->check([](const std::string& text) {
            // SelectFault writes into the options it is given, so the check works on a throwaway
            // copy and leaves the real options alone.
            TerminalSimOptions probe;
            return SelectFault(text, probe) ? "" : "unknown fault " + text;
        })
        ->capture_default_str();
    app.add_option("--slow-ms", slowMs, "delay of each dataset answer with --fault slow")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    int64_t clockOffset = 0;
    app.add_option("--clock-offset", clockOffset, "seconds the clock starts ahead of local time; negative: behind")
        ->capture_default_str();
    PushTerminalOptions push;
    std::string pushFault = "none";
    // Each delay stays -1 when its option is not given and is passed on unchanged.
    int errorDelayMs = -1, pollDelayMs = -1;
    // The returned option is kept so that the push-only options below can require --push through
    // needs.
    auto* pushUrl = app.add_option("--push", push.url,
                                   "play a terminal that sends its records to the receiver at this URL "
                                   "(http://host:port) instead of serving them");
    app.add_option("--push-batch", push.batch, "most records in one upload")
        ->check(CLI::PositiveNumber)
        ->capture_default_str()
        ->needs(pushUrl);
    app.add_option("--push-fault", pushFault, "push fault to play: none, stamp-reset, duplicate-uploads, lost-results")
        ->check([](const std::string& text) {
            PushFault probe;
            return ParsePushFault(text, probe) ? "" : "unknown push fault " + text;
        })
        ->capture_default_str()
        ->needs(pushUrl);
    app.add_option("--error-delay-ms", errorDelayMs, "wait after a failed push request instead of ErrorDelay")
        ->check(CLI::NonNegativeNumber)
        ->needs(pushUrl);
    app.add_option("--poll-delay-ms", pollDelayMs, "wait between command polls instead of Delay")
        ->check(CLI::NonNegativeNumber)
        ->needs(pushUrl);
    app.add_flag("--until-delivered", push.untilDelivered, "end once every record is answered OK")->needs(pushUrl);
    try {
        // Each check above has run by the time parse returns, so the text options below are known
        // to parse.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help asked for is a success; any usage error exits with 2, as command-line tools do.
        return app.exit(e) == 0 ? 0 : kUsageError;
    }

    // With a URL set, the program plays a pushing terminal and no server starts; the serial number
    // and the generated record count are shared with serve mode.
    if (!push.url.empty()) {
        push.serialNumber = options.serialNumber;
        push.records = options.generatedRecords;
        push.errorDelay = std::chrono::milliseconds(errorDelayMs);
        push.pollDelay = std::chrono::milliseconds(pollDelayMs);
        // The return value is ignored because the option's check has already accepted the text.
        ParsePushFault(pushFault, push.fault);
        return RunPushMode(push);
    }

    // Each dereference holds because the matching check accepted the text during parsing.
    options.recordLayout = *ParseRecordLayout(recordLayout);
    options.sendMode = *ParseSendMode(sendMode);
    options.tcpWrites = *ParseTcpWrites(tcpWrites);
    SelectFault(fault, options);
    options.slowDelay = std::chrono::milliseconds(slowMs);
    options.clockOffset = std::chrono::seconds(clockOffset);
    // The log callback may run on the simulator's thread while other threads log, and the mutex
    // keeps each written line whole.
    std::mutex logMutex;
    options.log = [&logMutex](const std::string& line) {
        std::lock_guard lock(logMutex);
        std::cerr << line << '\n';
    };

    // TStopRequests is built before the simulator starts, and Wait blocks until a stop is
    // requested.
    tarvik::sys::TStopRequests requests;
    try {
        TerminalSim sim(options);
        // The port is printed and flushed before anything else, so a caller that passed --port 0
        // can read the port the system picked.
        std::cout << sim.Port() << std::endl;
        requests.Wait();
    } catch (const std::exception& e) {
        // The simulator's constructor throws when the records cannot be read or the port cannot be
        // bound; leaving the try block destroys the simulator, which stops serving and joins its
        // thread.
        std::cerr << "tarvik-terminal-sim: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
