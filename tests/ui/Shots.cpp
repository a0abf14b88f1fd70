// tarvik-shots: renders every window and message with demo content to PNG files in a folder, for
// review of the look (right to left, Arabic shaped, nothing cut off). The windows are those of
// ShotTable.cpp, which the window tests' layout check runs over too.
//
//   QT_QPA_PLATFORM=offscreen build/default/tests/ui/tarvik-shots [folder]   (default: shots)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>
#include <memory>

#include "ShotTable.h"
#include "ui/ProgramStyle.h"

namespace tarvik {
namespace {

// Shows the window, lets it lay out and paint, and saves what it shows.
bool Render(const TShot& shot, const QDir& folder)
{
    std::unique_ptr<QWidget> window(shot.make());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    QCoreApplication::processEvents();
    const QString path = folder.filePath(QString::fromLatin1(shot.file) + QStringLiteral(".png"));
    return window->grab().save(path);
}

} // namespace
} // namespace tarvik

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tarvik::ApplyProgramStyle(app);
    // Windows that read the program folder find one of their own, never the system's.
    const QTemporaryDir programFolders;
    qputenv("TARVIK_COMMON_APPDATA", QFile::encodeName(programFolders.path()));

    const QString folderName = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir folder(folderName);
    QTextStream out(stdout);
    if (!folder.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "cannot create " << folderName << "\n";
        return 1;
    }
    int failures = 0;
    for (const tarvik::TShot& shot : tarvik::Shots()) {
        const bool saved = tarvik::Render(shot, folder);
        failures += saved ? 0 : 1;
        out << (saved ? "wrote " : "FAILED ") << folder.filePath(QString::fromLatin1(shot.file)) << ".png\n";
    }
    return failures == 0 ? 0 : 1;
}
