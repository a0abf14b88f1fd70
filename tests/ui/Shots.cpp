// tarvik-shots: renders every window with demo content to PNG files in a folder, for review of
// the look (right to left, Arabic shaped, nothing cut off).
//
//   QT_QPA_PLATFORM=offscreen build/default/tests/ui/tarvik-shots [folder]   (default: shots)
//
// Each window has one entry in the table below; new windows add theirs.
#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/AboutBox.h"
#include "ui/MessageDialog.h"
#include "ui/ProgramStyle.h"

namespace tarvik {
namespace {

struct TShot {
    const char* file;
    std::function<QWidget*()> make; // the window, filled with demo content, not yet shown
};

QWidget* Dialog(TDialogKind kind, const QString& text)
{
    auto* dialog = new TFDialog;
    dialog->SetMessage(kind, text);
    return dialog;
}

const TShot kShots[] = {
    {"message-error", [] { return Dialog(dkError, QStringLiteral("فشل الإتصال")); }},
    {"message-warning", [] { return Dialog(dkWarning, QStringLiteral("الجهاز غير متصل. متأكد من الحفظ")); }},
    {"message-information", [] { return Dialog(dkInformation, QStringLiteral("تم الإتصال بنجاح")); }},
    {"message-confirmation", [] { return Dialog(dkConfirmation, QStringLiteral("متأكد من حذف الجهاز")); }},
    {"message-long",
     [] {
         QString text;
         for (int i = 0; i < 12; ++i)
             text += QStringLiteral("الجهاز (Main Gate 192.168.1.201) غير متصل بالشبكة ");
         return Dialog(dkWarning, text);
     }},
    {"about", [] { return new TfrmAbout; }},
};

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

    const QString folderName = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir folder(folderName);
    QTextStream out(stdout);
    if (!folder.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "cannot create " << folderName << "\n";
        return 1;
    }
    int failures = 0;
    for (const tarvik::TShot& shot : tarvik::kShots) {
        const bool saved = tarvik::Render(shot, folder);
        failures += saved ? 0 : 1;
        out << (saved ? "wrote " : "FAILED ") << folder.filePath(QString::fromLatin1(shot.file)) << ".png\n";
    }
    return failures == 0 ? 0 : 1;
}
