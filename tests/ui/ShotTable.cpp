#include "ShotTable.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

#include "ImportWindowShots.h"
#include "OperationsWindowShots.h"
#include "core/EnrollDevicesList.h"
#include "env/ProgramFolder.h"
#include "service/MemoryServiceBackend.h"
#include "ui/AboutBox.h"
#include "ui/DevicesWindow.h"
#include "ui/FileErrorText.h"
#include "ui/FolderDialog.h"
#include "ui/MainWindow.h"
#include "ui/MessageDialog.h"
#include "ui/PlainMessage.h"
#include "ui/SettingsWindow.h"

namespace tarvik {

namespace {

QWidget* Dialog(TDialogKind kind, const QString& text)
{
    auto* dialog = new TFDialog;
    dialog->SetMessage(kind, text);
    return dialog;
}

// Four terminals, one of each connection type, the one of `first` at the top of the list.
void AddDemoDevices(TEnrollDevicesList& devices, TEnrollDevConnectType first)
{
    const std::function<void()> add[] = {
        [&devices] {
            devices.AddDevice(2, "{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}", "المستودع", "Store", "المستودع الغربي", "",
                              edtHandPunch, emtCheckIn, 0, true, false, 0, edcSerial, "COM3", 9600, "", 4370, "");
        },
        [&devices] {
            devices.AddDevice(1, "{6F1C2A9E-3B4D-4E5F-8A7B-1C2D3E4F5A6B}", "البوابة الرئيسية", "Main Gate",
                              "المبنى الإداري", "عند المدخل الشمالي", edtFingerPrint, emtAuto, 5, true, true, 1,
                              edcEtherNet, "", 19200, "192.168.1.201", 4370, "1234");
        },
        [&devices] {
            devices.AddDevice(3, "{9F8E7D6C-5B4A-4392-8170-6F5E4D3C2B1A}", "قاعة التدريب", "Training Hall",
                              "الطابق الثاني", "", edtZKVer3, emtFromDevice, 0, false, false, 0, edcUSB, "1", 19200, "",
                              4370, "");
        },
        [&devices] {
            devices.AddDevice(4, "{3C5E7A91-2B4D-4F60-9A1C-5E7F9B2D4A6C}", "بوابة المصنع", "Factory Gate",
                              "المصنع الجديد", "يرسل الحركات بنفسه", edtFingerPrintColored, emtAuto, 0, true, false, 1,
                              edcPush, "", 19200, "10.20.0.31", 4370, "", "CQZ7232260123");
        },
    };
    add[first]();
    for (const TEnrollDevConnectType other : {edcEtherNet, edcSerial, edcUSB, edcPush})
        if (other != first)
            add[other]();
}

// The devices window over demo devices that live as long as the program; `adding` presses Add.
QWidget* DevicesWindow(TEnrollDevConnectType first, bool adding)
{
    static std::vector<std::unique_ptr<TEnrollDevicesList>> lists;
    lists.push_back(std::make_unique<TEnrollDevicesList>());
    AddDemoDevices(*lists.back(), first);
    auto* window = new TFrmDevices(*lists.back(), [](auto&&...) { return false; });
    if (adding)
        window->findChild<QAbstractButton*>(QStringLiteral("btnAdd"))->click();
    return window;
}

// The about box with the supplier's four contact texts in the settings file of a program folder
// of its own.
QWidget* AboutBoxWithContacts()
{
    static QTemporaryDir folder;
    qputenv("TARVIK_COMMON_APPDATA", QFile::encodeName(folder.path()));
    QFile settings(QString::fromStdString(GetSettingsFilePath()));
    if (settings.open(QIODevice::WriteOnly))
        settings.write(
            QStringLiteral("[Public]\r\n_AboutPhone=+966 11 555 0100\r\n_AboutMail=support@supplier.example\r\n"
                           "_AboutSite=www.supplier.example\r\n_AboutLocation=الرياض، حي العليا، طريق الملك فهد\r\n")
                .toUtf8());
    settings.close();
    return new TfrmAbout;
}

// The main window over a program folder of its own and the background service in memory.
QWidget* MainWindow()
{
    static QTemporaryDir folder;
    qputenv("TARVIK_COMMON_APPDATA", QFile::encodeName(folder.path()));
    return new TfrmMain({std::make_shared<MemoryServiceBackend>(), nullptr});
}

QString LongMessage()
{
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("الجهاز (Main Gate 192.168.1.201) غير متصل بالشبكة ");
    return text;
}

const TShot kShots[] = {
    {"message-error", [] { return Dialog(dkError, QStringLiteral("فشل الإتصال")); }},
    {"message-warning", [] { return Dialog(dkWarning, QStringLiteral("الجهاز غير متصل. متأكد من الحفظ")); }},
    {"message-information", [] { return Dialog(dkInformation, QStringLiteral("تم الإتصال بنجاح")); }},
    {"message-confirmation", [] { return Dialog(dkConfirmation, QStringLiteral("متأكد من حذف الجهاز")); }},
    {"message-long", [] { return Dialog(dkWarning, LongMessage()); }},
    {"message-file-error",
     [] {
         return Dialog(dkError,
                       FileErrorText(QStringLiteral("تعذر حفظ الإعدادات في الملف"),
                                     "/var/lib/{C0D3F1A7-5E2B-4C8D-9A6F-3B1E7D2C4A90}/Tarvik.ini", "Permission denied",
                                     QStringLiteral("لم تحفظ الإعدادات، يمكن المحاولة مرة أخرى.")));
     }},
    {"plain-message", [] { return NewPlainMessage(QStringLiteral("There are Importing Proccess Working Now")); }},
    {"plain-message-arabic",
     [] { return NewPlainMessage(QStringLiteral("الأجهزة التالية غير متصلة :\rالبوابة الرئيسية\rالمستودع")); }},
    {"plain-message-file-error",
     [] {
         return NewPlainMessage(FileErrorText(QStringLiteral("تعذر حفظ قائمة الأجهزة في الملف"),
                                              "/var/lib/{C0D3F1A7-5E2B-4C8D-9A6F-3B1E7D2C4A90}/Devices.dev",
                                              "No space left on device",
                                              QStringLiteral("التغييرات باقية في البرنامج وتحفظ مع التغيير التالي.")));
     }},
    {"plain-message-devices-unreadable",
     [] {
         return NewPlainMessage(DevicesListUnreadableText("/var/lib/{C0D3F1A7-5E2B-4C8D-9A6F-3B1E7D2C4A90}/Devices.dev",
                                                          "not a packed file (no \"HC7\" mark)"));
     }},
    {"folder-dialog", [] { return new TFolderDialog; }},
    {"about", [] { return new TfrmAbout; }},
    {"about-contacts", AboutBoxWithContacts},
    {"devices", [] { return DevicesWindow(edcEtherNet, false); }},
    {"devices-serial", [] { return DevicesWindow(edcSerial, false); }},
    {"devices-push", [] { return DevicesWindow(edcPush, false); }},
    {"devices-add", [] { return DevicesWindow(edcEtherNet, true); }},
    {"settings",
     [] {
         auto* settings = new TfrmSettings;
         settings->loadSettingsToControls();
         return settings;
     }},
    {"import", [] { return ImportWindowShot(TImportShot::Idle); }},
    {"import-running", [] { return ImportWindowShot(TImportShot::Running); }},
    {"import-done", [] { return ImportWindowShot(TImportShot::Done); }},
    {"operations", [] { return OperationsWindowShot(TOperationsShot::List); }},
    {"operations-search", [] { return OperationsWindowShot(TOperationsShot::Search); }},
    {"operations-held", [] { return OperationsWindowShot(TOperationsShot::Held); }},
    {"main", MainWindow},
};

} // namespace

std::span<const TShot> Shots()
{
    return kShots;
}

} // namespace tarvik
