#include "ui/WindowApplication.h"

#include <QEventLoop>
#include <QPointer>

#include "env/ProgramFolder.h"
#include "env/ProgramLocks.h"
#include "env/Settings.h"
#include "service/ServiceAccess.h"
#include "ui/EndOnSignals.h"
#include "ui/MainWindow.h"
#include "ui/PlainMessage.h"

namespace tarvik {

int RunWindowApplication(const ServiceControl& control)
{
    // While the window program runs, a program folder that cannot be made is said in the plain message box.
    const TScopedFolderReporter folderReport(
        [](const std::string& message) { ShowPlainMessage(QString::fromStdString(message)); });

    if (CheckSCManagerAccess(*control.backend) != 0)
        ShowPlainMessage(QString::fromUtf8(kAccessDeniedMessage));
    LoadSettings();
    if (IsImportRunning()) {
        ShowPlainMessage(QString::fromUtf8(kImportUnderWayMessage));
        return 0;
    }
    // Held until the program ends; the system lets go of it when the program dies.
    const TWindowHold hold = HoldFolderForWindow();
    if (hold.otherWindowOpen) {
        ShowPlainMessage(QString::fromUtf8(kAlreadyOpenMessage));
        return 0;
    }

    // Closing the main window frees it, which ends the loop; a loop ended otherwise (the
    // application quits, a signal asks the program to end) frees the window here, so its clean-up
    // always runs.
    QPointer<TfrmMain> frmMain = new TfrmMain(control);
    frmMain->setAttribute(Qt::WA_DeleteOnClose);
    QEventLoop loop;
    QObject::connect(frmMain, &QObject::destroyed, &loop, &QEventLoop::quit);
    const TEndOnSignals endOnSignals(loop);
    frmMain->show();
    loop.exec();
    delete frmMain.data();
    return 0;
}

} // namespace tarvik
