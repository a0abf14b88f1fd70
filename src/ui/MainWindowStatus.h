#pragma once
// The main window's status area, under its buttons: the import service's state (with a button
// that installs or starts it), the last automatic import and the next, the devices that stopped
// sending, the receiver's state and when each push terminal was last heard; with an empty device
// list, the first steps.

#include <QString>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "import/ProgramStatus.h"
#include "ui/STPanel.h"

class QLabel;
class QPushButton;

namespace tarvik {

// "منذ 10 ثوان", "منذ دقيقتين", ...; "لم يتصل بعد" for a terminal never heard.
QString HeardAgoText(std::optional<std::chrono::seconds> ago);

// A device of the list that stopped sending, and how many days ago it last punched.
struct TSilentDevice {
    std::string Name;
    int DaysAgo = 0;
};

class TMainWindowStatus : public TSTPanel {
    Q_OBJECT

public:
    // A framed area of `width` and the height of its six rows (kStatusHeight).
    TMainWindowStatus(int width, QWidget* parent);

    static constexpr int kMargin = 5;
    static constexpr int kStatusHeight = 6 * 19 + 2 * kMargin;

    void Show(const TProgramStatus& status);
    // The devices that stopped sending, found in the operation files; the row stays hidden until
    // they are first known.
    void ShowSilentDevices(const std::vector<TSilentDevice>& silent);

signals:
    // The button was pressed: install the service when it is not installed, else start it.
    void serviceActionRequested(TService_Status seen);

private:
    void ShowService(TService_Status state);
    void ShowLastRun(const TProgramStatus& status);
    void ShowNextRun(const TProgramStatus& status);
    void ShowReceiver(const TProgramStatus& status);
    void ShowFailedDevices();

    TService_Status FService = stNotInstalled;
    bool FFirstSteps = false;
    bool FSilentKnown = false;
    std::vector<TRunHistoryEntry> FFailed;

    QLabel* lblService;
    QPushButton* btnService;
    QLabel* lblLastRun;
    QLabel* lblNextRun;
    QLabel* lblSilentDevices;
    QLabel* lblReceiver;
    QLabel* lblPushDevices;
    QLabel* lblFirstSteps;
};

} // namespace tarvik
