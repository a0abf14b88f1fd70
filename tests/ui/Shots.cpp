// tarvik-shots: renders every window with demo content to PNG files in a folder, for review of
// the look (right to left, Arabic shaped, nothing cut off).
//
//   QT_QPA_PLATFORM=offscreen build/default/tests/ui/tarvik-shots [folder]   (default: shots)
//
// Each window has one entry in the table below; new windows add theirs.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>
#include <functional>
#include <memory>

#include "ImportWindowShots.h"
#include "core/EnrollDevicesList.h"
#include "service/MemoryServiceBackend.h"
#include "ui/AboutBox.h"
#include "ui/DevicesWindow.h"
#include "ui/MainWindow.h"
#include "ui/MessageDialog.h"
#include "ui/ProgramStyle.h"
#include "ui/SettingsWindow.h"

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

// Three terminals, one of each connection type; the window shows the first.
TEnrollDevicesList& DemoDevices()
{
    static TEnrollDevicesList devices;
    if (devices.Count() == 0) {
        devices.AddDevice(1, "{6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B}", "البوابة الرئيسية", "Main Gate",
                          "المبنى الإداري", "عند المدخل الشمالي", edtFingerPrint, emtAuto, 5, true, true, 1,
                          edcEtherNet, "", 19200, "192.168.1.201", 4370, "1234");
        devices.AddDevice(2, "{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}", "المستودع", "Store", "المستودع الغربي", "",
                          edtHandPunch, emtCheckIn, 0, true, false, 0, edcSerial, "COM3", 9600, "", 4370, "");
        devices.AddDevice(3, "{9F8E7D6C-5B4A-4392-8170-6F5E4D3C2B1A}", "قاعة التدريب", "Training Hall", "الطابق الثاني",
                          "", edtZKVer3, emtFromDevice, 0, false, false, 0, edcUSB, "1", 19200, "", 4370, "");
    }
    return devices;
}

QWidget* DevicesWindow(bool adding)
{
    auto* window = new TFrmDevices(DemoDevices(), [](auto&&...) { return false; });
    if (adding)
        window->findChild<QAbstractButton*>(QStringLiteral("btnAdd"))->click();
    return window;
}

// The main window over a program folder of its own and the background service in memory.
QWidget* MainWindow()
{
    static QTemporaryDir folder;
    qputenv("TARVIK_COMMON_APPDATA", QFile::encodeName(folder.path()));
    return new TfrmMain({std::make_shared<MemoryServiceBackend>(), nullptr});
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
    {"devices", [] { return DevicesWindow(false); }},
    {"devices-add", [] { return DevicesWindow(true); }},
    {"settings",
     [] {
         auto* settings = new TfrmSettings;
         settings->loadSettingsToControls();
         return settings;
     }},
    {"import", [] { return ImportWindowShot(TImportShot::Idle); }},
    {"import-running", [] { return ImportWindowShot(TImportShot::Running); }},
    {"import-done", [] { return ImportWindowShot(TImportShot::Done); }},
    {"main", MainWindow},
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
