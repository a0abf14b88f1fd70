/*
 * Builds the import window in one of three states for screenshots. Each call makes a fresh
 * TImportDemo, which sets up a temporary program folder, an output folder, simulators on loopback
 * ports and a device list that names them. It then opens a TfrmImportData on that list and, for
 * Running or Done, clicks the import button and spins the event loop until the title and log show
 * the wanted moment. The demos stay in a static vector, so the simulators and folders outlive the
 * windows that use them.
 */
#include "ImportWindowShots.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QListView>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "TerminalSim.h"
#include "core/DayTime.h"
#include "core/EnrollDevicesList.h"
#include "env/Settings.h"
#include "ui/ImportWindow.h"
#include "ui/STPanel.h"

namespace tarvik {

namespace {

// Two answering terminals (the second takes its time with its log), one with too few records to
// import and an inactive one, in a temporary program folder with its own output folder.
struct TImportDemo {
    QTemporaryDir folder;
    std::vector<std::unique_ptr<sim::TerminalSim>> sims;
    TEnrollDevicesList devices;

    // The environment variable is set before anything reads the program folder. ImportedDataDir is
    // a global, so each new demo replaces the output folder of the one before it.
    TImportDemo()
    {
        ::setenv("TARVIK_COMMON_APPDATA", QFile::encodeName(folder.path()).constData(), 1);
        QDir(folder.path()).mkpath(QStringLiteral("out"));
        ImportedDataDir = QFile::encodeName(folder.filePath(QStringLiteral("out"))).toStdString();
        AddTerminal(1, "البوابة الرئيسية", 120, std::chrono::milliseconds(0));
        AddTerminal(2, "المستودع", 60, std::chrono::milliseconds(1500));
        // Device 3 is inactive and has no simulator, so the window lists only devices 1, 2 and 4,
        // as rows 0, 1 and 2. Device 4 has 3 records, too few to import.
        devices.AddDevice(3, "", "قاعة التدريب", "Training Hall", "", "", edtZKVer3, 0, 0, false, false, 0, edcEtherNet,
                          "", 0, "127.0.0.1", 1, "");
        AddTerminal(4, "بوابة المصنع", 3, std::chrono::milliseconds(0));
        // devices[0] is the first terminal's device. Filling its last operation gives the Idle
        // shot, which selects row 0, populated fields.
        TEnrollOperation& last = devices[0].EnrollOperation;
        last.OperDate = EncodeDate(2026, 12, 10);
        last.OperTime = EncodeTime(14, 30, 0);
        last.OperTotalEnrolls = 87;
        last.OperFirstMoveDate = EncodeDate(2026, 12, 1);
        last.OperFirstMoveTime = EncodeTime(7, 45, 0);
        last.OperLastMoveDate = EncodeDate(2026, 12, 10);
        last.OperLastMoveTime = EncodeTime(13, 58, 0);
        last.OperNote = "إستيراد يدوي";
    }

    // A zero delay leaves the simulator's default behaviour. A positive delay makes it kSlow with
    // that pause. The device points at the simulator's own port, and `sims` keeps the simulator
    // alive as long as the demo.
    void AddTerminal(int id, const char* name, std::size_t records, std::chrono::milliseconds delay)
    {
        sim::TerminalSimOptions options;
        options.generatedRecords = records;
        if (delay.count() > 0) {
            options.fault = sim::Fault::kSlow;
            options.slowDelay = delay;
        }
        sims.push_back(std::make_unique<sim::TerminalSim>(options));
        devices.AddDevice(id, "", name, "", "", "", edtFingerPrint, 0, 0, true, false, 1, edcEtherNet, "", 0,
                          "127.0.0.1", sims.back()->Port(), "");
    }
};

// Runs the event loop until `done` holds, for 30 seconds at most.
void WaitFor(const std::function<bool()>& done)
{
    // WaitForMoreEvents blocks for up to 50 ms when no event comes, so `done` is polled without a
    // busy loop. On the deadline the loop just returns, and the shot is taken in whatever state
    // the window is in.
    const QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Sets the current row directly, without a click. Rows count only the listed, active devices.
void SelectEntry(QWidget* window, int row)
{
    auto* entries = window->findChild<QListWidget*>(QStringLiteral("chbDevices"));
    entries->setCurrentRow(row);
}

int LogRows(QWidget* window)
{
    return window->findChild<QListView*>(QStringLiteral("lbLog"))->model()->rowCount();
}

QString Title(QWidget* window)
{
    return window->findChild<TSTPanel*>(QStringLiteral("pnlImportTitle"))->caption();
}

} // namespace

QWidget* ImportWindowShot(TImportShot stage)
{
    // Fresh terminals and folders for every shot; they outlive the windows.
    static std::vector<std::unique_ptr<TImportDemo>> demos;
    demos.push_back(std::make_unique<TImportDemo>());
    auto* window = new TfrmImportData(demos.back()->devices);
    window->show();
    if (stage == TImportShot::Idle) {
        SelectEntry(window, 0);
        return window;
    }
    window->findChild<QAbstractButton*>(QStringLiteral("btnImport"))->click();
    if (stage == TImportShot::Running) {
        // The second terminal's import under way, the first one's lines shown.
        WaitFor([window] { return Title(window).contains(QStringLiteral("المستودع")) && LogRows(window) > 0; });
        return window;
    }
    // After a run the title is "...", while before any run it is ".......".
    WaitFor([window] { return !window->isRunning() && Title(window) == QStringLiteral("..."); });
    SelectEntry(window, 1);
    return window;
}

} // namespace tarvik
