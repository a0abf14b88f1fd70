// The import window importing one large log: how long the run takes from the button to the window
// being idle again, with every log line shown, the process's peak memory and what the window
// added to it (the peak since just before the window was made). The device is of
// the kind that writes a log line per record, so the log list gets as many lines as the terminal
// has records. The terminal is the simulator program in a process of its own.
//
//   QT_QPA_PLATFORM=offscreen build/default/bench/ui/bench_import_window [records ...]   (default: 10000 100000)
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../SimProcess.h"
#include "core/EnrollDevicesList.h"
#include "env/Settings.h"
#include "ui/ImportWindow.h"
#include "ui/ProgramStyle.h"

namespace {

// A size of the process's memory from /proc/self/status ("VmRSS:", "VmHWM:"), in KiB.
long StatusKiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    return -1;
}

// Sets the process's peak memory back to its present size, so that each run shows its own peak;
// returns that size.
long ResetPeakKiB()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusKiB("VmRSS:");
}

// Imports `records` records through the window; false when the run did not end within 10 minutes.
bool Run(long records)
{
    tarvik::bench::SimProcess sim(records);
    QTemporaryDir folder;
    ::setenv("TARVIK_COMMON_APPDATA", QFile::encodeName(folder.path()).constData(), 1);
    tarvik::ImportedDataDir = QFile::encodeName(folder.path()).toStdString();
    tarvik::TEnrollDevicesList devices;
    devices.AddDevice(1, "", "Bench", "", "", "", tarvik::edtZKVer3, 0, 0, true, false, 0, tarvik::edcEtherNet, "", 0,
                      "127.0.0.1", sim.Port(), "");

    const long rssBefore = ResetPeakKiB();
    tarvik::TfrmImportData window(devices);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QElapsedTimer elapsed;
    elapsed.start();
    window.findChild<QAbstractButton*>(QStringLiteral("btnImport"))->click();
    const QDeadlineTimer deadline(10 * 60 * 1000);
    while (window.isRunning() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 ms = elapsed.elapsed();
    const int lines = window.findChild<QListView*>(QStringLiteral("lbLog"))->model()->rowCount();
    const long peak = StatusKiB("VmHWM:");
    std::printf("%8ld records  %8d log lines  %7lld ms  peak memory %ld KiB, added by the window %ld KiB\n", records,
                lines, static_cast<long long>(ms), peak, peak - rssBefore);
    return !window.isRunning();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvik::ApplyProgramStyle(app);
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty())
        sizes = {10000, 100000};
    bool ended = true;
    for (long records : sizes)
        ended = Run(records) && ended;
    return ended ? 0 : 1;
}
