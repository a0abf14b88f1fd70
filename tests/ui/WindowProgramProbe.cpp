// The window program's start-up as a process of its own, for tests that run several of them: the
// background service, installed and running, in an in-memory service manager, on Qt's offscreen
// platform. It says on
// standard output what shows, a line each: a plain message box's text (then answered with OK), and
// "frmMain" once the main window is open; at its end, the requests that reached the service
// manager, a line each. The main window stays open until the system asks the program to stop, as it
// asks the window program.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <iostream>
#include <memory>
#include <string>

#include "env/ProgramFolder.h"
#include "service/MemoryServiceBackend.h"
#include "sys/StopRequests.h"
#include "ui/EndRequests.h"
#include "ui/MainWindow.h"
#include "ui/ProgramStyle.h"
#include "ui/WindowApplication.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the window program's start-up: heard from before the application object.
    tarvik::TEndRequests ends;
    const tarvik::sys::TStopRequests stopRequests([&ends] { ends.Request(); });
    QApplication app(argc, argv);
    tarvik::ApplyProgramStyle(app);

    bool mainWindowSaid = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&mainWindowSaid] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            std::cout << box->text().toStdString() << std::endl;
            box->button(QMessageBox::Ok)->click();
            return;
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!mainWindowSaid && qobject_cast<tarvik::TfrmMain*>(window) && window->isVisible()) {
                mainWindowSaid = true;
                std::cout << "frmMain" << std::endl;
            }
        }
    });
    watch.start();
    const auto services = std::make_shared<tarvik::MemoryServiceBackend>();
    services->addService({"Tarvik", "Tarvik", tarvik::GetServiceExePath(), {}}, tarvik::ServiceState::Running);
    const int exitCode = tarvik::RunWindowApplication({services, nullptr}, ends);
    for (const std::string& request : services->requests())
        std::cout << request << std::endl;
    return exitCode;
}
