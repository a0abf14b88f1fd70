// The window program's start-up as a process of its own, for tests that run several of them: the
// background service in an in-memory service manager, on Qt's offscreen platform. It says on
// standard output what shows, a line each: a plain message box's text (then answered with OK), and
// "frmMain" once the main window is open. The main window stays open until a signal ends the
// program, as it ends the window program.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <iostream>
#include <memory>

#include "service/MemoryServiceBackend.h"
#include "ui/MainWindow.h"
#include "ui/ProgramStyle.h"
#include "ui/WindowApplication.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
    return tarvik::RunWindowApplication({std::make_shared<tarvik::MemoryServiceBackend>(), nullptr});
}
