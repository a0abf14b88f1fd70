#pragma once
// The main window's status area, under its three buttons: the import service's state (with a
// button that installs or starts it), the last automatic import and the next, the receiver's
// state and when each push terminal was last heard; with an empty device list, the first steps.

#include <QString>
#include <chrono>
#include <optional>

#include "import/ProgramStatus.h"
#include "ui/STPanel.h"

class QLabel;
class QPushButton;

namespace tarvik {

// "منذ 10 ثوان", "منذ دقيقتين", ...; "لم يتصل بعد" for a terminal never heard.
QString HeardAgoText(std::optional<std::chrono::seconds> ago);

class TMainWindowStatus : public TSTPanel {
    Q_OBJECT

public:
    // A framed area of `width` and the height of its five rows (kStatusHeight).
    TMainWindowStatus(int width, QWidget* parent);

    static constexpr int kMargin = 5;
    static constexpr int kStatusHeight = 5 * 19 + 2 * kMargin;

    void Show(const TProgramStatus& status);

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
    std::vector<TRunHistoryEntry> FFailed;

    QLabel* lblService;
    QPushButton* btnService;
    QLabel* lblLastRun;
    QLabel* lblNextRun;
    QLabel* lblReceiver;
    QLabel* lblPushDevices;
    QLabel* lblFirstSteps;
};

} // namespace tarvik
