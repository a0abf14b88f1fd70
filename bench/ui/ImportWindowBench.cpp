// The import window importing one large log: how long the run takes from the button to the window
// being idle again, with every log line shown, and the window side's peak memory. The device is of
// the kind that writes a log line per record, so the log list gets as many lines as the terminal
// has records. The terminal is the simulator program in a process of its own.
//
//   QT_QPA_PLATFORM=offscreen build/default/bench/ui/bench_import_window [records ...]   (default: 10000 100000)
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../SimProcess.h"
#include "core/EnrollDevicesList.h"
#include "env/Settings.h"
#include "ui/ImportWindow.h"
#include "ui/ProgramStyle.h"

namespace {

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

    const long rssBefore = tarvik::bench::PeakRssKiB();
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
    const int lines = window.findChild<QListWidget*>(QStringLiteral("lbLog"))->count();
    std::printf("%8ld records  %8d log lines  %7lld ms  peak memory +%ld KiB\n", records, lines,
                static_cast<long long>(ms), tarvik::bench::PeakRssKiB() - rssBefore);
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
