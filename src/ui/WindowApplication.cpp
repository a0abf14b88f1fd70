#include "ui/WindowApplication.h"

#include <QEventLoop>
#include <QPointer>

#include "env/ProgramFolder.h"
#include "env/ProgramLocks.h"
#include "env/Settings.h"
#include "service/ServiceAccess.h"
#include "ui/EndRequests.h"
#include "ui/MainWindow.h"
#include "ui/PlainMessage.h"

namespace tarvik {

int RunWindowApplication(const ServiceControl& control, const TEndRequests& ends)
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

    // Asked to end while a message of the start-up showed (it was closed): the main window does
    // not open.
    if (ends.Requested())
        return 0;

    // Closing the main window frees it, which ends the loop; a loop ended otherwise (the
    // application quits, the program is asked to end) frees the window here, so its clean-up
    // always runs.
    QPointer<TfrmMain> frmMain = new TfrmMain(control);
    frmMain->setAttribute(Qt::WA_DeleteOnClose);
    QEventLoop loop;
    QObject::connect(frmMain, &QObject::destroyed, &loop, &QEventLoop::quit);
    QObject::connect(&ends, &TEndRequests::requested, &loop, &QEventLoop::quit);
    frmMain->show();
    // A request handed over before the loop runs (while the main window was made) ended no loop.
    if (!ends.Requested())
        loop.exec();
    delete frmMain.data();
    return 0;
}

} // namespace tarvik
