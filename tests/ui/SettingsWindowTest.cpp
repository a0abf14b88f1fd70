// The settings window: the documented controls, loading the settings in memory, saving every
// setting to the file, cancelling without a trace, the time picker following the check box, the
// folder dialog, and a save that fails.
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "ModalDriver.h"
#include "ProgramFolderFixture.h"
#include "env/ProgramFolder.h"
#include "env/Settings.h"
#include "ui/MessageDialog.h"
#include "ui/STButton.h"
#include "ui/STEdit.h"
#include "ui/STPanel.h"
#include "ui/SettingsWindow.h"
#include "ui/TimeEdit.h"

namespace tarvik {
namespace {

using test::WhenModalShows;

// One hour as a fraction of a day, the unit ImportTime is kept in; for example 7.5 * kHour =
// 0.3125 is the picker's 07:30.
constexpr double kHour = 1.0 / 24;

// The settings live in a program folder of their own, from their initial values; the pickers
// speak English, so that the shown times read as in the documentation.
class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before setDefault, because QLocale() returns the current default; saving it
        // afterwards would make TearDown restore English.
        FOldLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Puts the saved default back, so the English locale does not leak into later suites in the
    // same process.
    void TearDown() override { QLocale::setDefault(FOldLocale); }

    // Opens the window as the program does and runs `action` in it once it shows. Returns whether
    // the window freed itself after it closed.
    bool Open(const std::function<void(TfrmSettings*)>& action)
    {
        // QPointer turns null once the window is destroyed, which is how the return value tells
        // whether the window freed itself.
        QPointer<TfrmSettings> shown;
        // The hook is registered before OpenSettingsWindow so that `action` runs while the window
        // is shown; every action in this file ends by closing the window, which lets the call
        // below return.
        WhenModalShows<TfrmSettings>([&](TfrmSettings* window) {
            shown = window;
            action(window);
        });
        OpenSettingsWindow();
        // A window freed with deleteLater is only destroyed when deferred-delete events are
        // delivered; sending them here lets shown.isNull() report it before the test looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown.isNull();
    }

    static QByteArray SettingsFileText()
    {
        QFile file(QString::fromStdString(GetSettingsFilePath()));
        // An absent or unreadable file gives an empty array, which the cancel test rejects before
        // it compares.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void; a missing control is reported by name and null is returned.
    template <class T> static T* Control(QWidget* window, const char* name)
    {
        auto* control = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    static TSTEdit* Folder(QWidget* w) { return Control<TSTEdit>(w, "edtImportedDataDir"); }
    static QCheckBox* AutoImportBox(QWidget* w) { return Control<QCheckBox>(w, "chbAutoImport"); }
    static TTimeEdit* Picker(QWidget* w) { return Control<TTimeEdit>(w, "dtpImportTime"); }
    static QPushButton* Button(QWidget* w, const char* name) { return Control<QPushButton>(w, name); }

    QString TempPath(const QString& name) const
    {
        // Names may be Arabic; they go to the path as UTF-8 through toStdString and come back
        // through fromStdString.
        return QString::fromStdString((FFolder.common() / name.toStdString()).string());
    }

private:
    test::ProgramFolderFixture FFolder;
    QLocale FOldLocale;
};

TEST_F(SettingsWindowTest, ShowsTheDocumentedControls)
{
    EXPECT_TRUE(Open([](TfrmSettings* window) {
        EXPECT_EQ(window->objectName(), QStringLiteral("frmSettings"));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("الإعدادات"));
        EXPECT_EQ(window->size(), QSize(477, 241));
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        EXPECT_TRUE(window->isModal());
        EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(Control<TSTPanel>(window, "pnlTitle")->caption(), QStringLiteral("الإعدادات"));
        EXPECT_EQ(Control<TSTPanel>(window, "STPanel4")->caption(), QStringLiteral("حفظ البيانات المستوردة"));
        auto* radio = Control<QRadioButton>(window, "RadioButton1");
        EXPECT_EQ(radio->text(), QStringLiteral("حفظ البيانات إلى مجلد"));
        EXPECT_TRUE(radio->isChecked());
        TSTEdit* folder = Folder(window);
        EXPECT_EQ(folder->caption(), QStringLiteral("مسار حفظ البيانات المستوردة"));
        EXPECT_FALSE(folder->captionLabel()->isVisible());
        EXPECT_TRUE(folder->isReadOnly());
        EXPECT_TRUE(folder->sideButton()->isVisible());
        EXPECT_EQ(AutoImportBox(window)->text(), QStringLiteral("الإستيراد التلقائي لبيانات الدوام الساعة :"));
        // The picker shows 24-hour text with the English locale that SetUp sets.
        EXPECT_EQ(Picker(window)->text(), QStringLiteral("12:00")) << "24 hours, the time of the settings";
        auto* hidden = Control<QCheckBox>(window, "chbSaveExportedData");
        EXPECT_EQ(hidden->text(), QStringLiteral("الإحتفاظ بنسخة من البيانات المستوردة الساعة :"));
        EXPECT_FALSE(hidden->isVisible());
        EXPECT_EQ(Button(window, "btnSave")->text(), QStringLiteral("حفظ"));
        EXPECT_EQ(Button(window, "btnCancel")->text(), QStringLiteral("إلغاء"));
        // Every visible control lies inside the window, whole.
        for (QWidget* control : window->findChildren<QWidget*>()) {
            // Only direct children are checked, since a grandchild's geometry is relative to its
            // own parent, not to the window.
            if (control->isVisible() && control->parentWidget() == window) {
                EXPECT_TRUE(window->rect().contains(control->geometry())) << control->objectName().toStdString();
            }
        }
        // Closes the modal window without saving so that Open can return.
        window->reject();
    }));
}

struct LoadCase {
    const char* name;
    std::function<void()> settings; // puts the settings in memory
    const char* folder;             // null: the initial folder
    bool checked;
    // The picker's text as it should read, in 24-hour form.
    const char* shownTime;
};

// gtest prints a parameter with PrintTo in failure messages; printing just the name keeps the
// std::function out of the output.
void PrintTo(const LoadCase& kase, std::ostream* out)
{
    *out << kase.name;
}

// Takes the locale and program-folder setup of the base fixture and adds one LoadCase per test.
class SettingsLoadTest : public SettingsWindowTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoadTest, ControlsShowTheSettingsInMemory)
{
    const LoadCase& kase = GetParam();
    // The settings go into memory before Open, because the window fills its controls from them as
    // it opens.
    kase.settings();
    EXPECT_TRUE(Open([&](TfrmSettings* window) {
        // A null folder in the case means the initial folder of this fixture's program folder,
        // computed here rather than written into the table.
        const QString folder =
            kase.folder ? QString::fromUtf8(kase.folder) : QString::fromStdString(InitialImportedDataDir());
        EXPECT_EQ(Folder(window)->text(), folder);
        EXPECT_EQ(AutoImportBox(window)->isChecked(), kase.checked);
        // The picker is enabled only while the box is checked, so both follow the same value.
        EXPECT_EQ(Picker(window)->isEnabled(), kase.checked);
        EXPECT_EQ(Picker(window)->text(), QString::fromLatin1(kase.shownTime));
        window->reject();
    }));
}

// The last argument turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(Settings, SettingsLoadTest,
                         ::testing::Values(LoadCase{"WithoutASettingsFile", [] { LoadSettings(); }, nullptr, true,
                                                    "12:00"},
                                           LoadCase{"AutomaticImportOff",
                                                    [] {
                                                        AutoImport = false;
                                                        ImportedDataDir = "/srv/بيانات الدوام";
                                                        // 7.5 hours as a fraction of a day, shown as 07:30.
                                                        ImportTime = 7.5 * kHour;
                                                    },
                                                    "/srv/بيانات الدوام", false, "07:30"},
                                           LoadCase{"AfternoonAndEmptyFolder",
                                                    [] {
                                                        ImportedDataDir.clear();
                                                        // 23.75 hours, shown as 23:45.
                                                        ImportTime = 23.75 * kHour;
                                                        // The values go through the file and back, so the
                                                        // case checks that an empty folder read from the
                                                        // file stays empty ("" is expected, not the initial
                                                        // folder).
                                                        SaveSettings({});
                                                        // Cleared before loading so that what the window
                                                        // shows can only have come from the file.
                                                        ResetSettings();
                                                        LoadSettings();
                                                    },
                                                    "", true, "23:45"}),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsWindowTest, SaveWritesEverySettingAndCloses)
{
    // Values that the window does not show, as they stand in memory.
    LastImportDate = 45292.25;
    LastOperationId = 41;
    IsImporting = true;
    // An Arabic folder name, so the check below also covers a non-ASCII path going through the
    // file.
    const QString folder = TempPath(QStringLiteral("بيانات"));
    EXPECT_TRUE(Open([&](TfrmSettings* window) {
        Folder(window)->setText(folder);
        // The box starts checked, so one click unchecks it; the ASSERT stops the action there if
        // it did not.
        QTest::mouseClick(AutoImportBox(window), Qt::LeftButton);
        ASSERT_FALSE(AutoImportBox(window)->isChecked());
        // 06:45 is 6.75 * kHour, the value checked after reloading.
        Picker(window)->setTime(QTime(6, 45));
        QTest::mouseClick(Button(window, "btnSave"), Qt::LeftButton);
        EXPECT_FALSE(window->isVisible());
    }));

    const QByteArray text = SettingsFileText();
    // Each key must appear as "key=" in the file, including the three values the window does not
    // show.
    for (const char* key : {kKeyAutoImport, kKeyImportedDataDir, kKeyImportTime, kKeyLastImportDate,
                            kKeyLastOperationId, kKeyIsImporting})
        EXPECT_TRUE(text.contains(QByteArray(key) + '=')) << key << " in\n" << text.toStdString();
    EXPECT_FALSE(text.contains(kKeyAppPath)) << "saved without a program path";

    // Reset first, so the values checked below come from the file alone and not from what was left
    // in memory.
    ResetSettings();
    LoadSettings();
    EXPECT_FALSE(AutoImport);
    EXPECT_EQ(QString::fromStdString(ImportedDataDir), folder);
    EXPECT_NEAR(ImportTime, 6.75 * kHour, 1e-6);
    // The values the window never showed come back unchanged from the save.
    EXPECT_NEAR(LastImportDate, 45292.25, 1e-6);
    EXPECT_EQ(LastOperationId, 41);
    EXPECT_TRUE(IsImporting);
}

// How the administrator leaves the window without saving.
struct CancelCase {
    const char* name;
    // Closes the window in one way that does not save.
    std::function<void(TfrmSettings*)> leave;
};

void PrintTo(const CancelCase& kase, std::ostream* out)
{
    *out << kase.name;
}

class SettingsCancelTest : public SettingsWindowTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(SettingsCancelTest, LeavesTheSettingsInMemoryAndTheFileUnchanged)
{
    // Saved first, so there is a file to compare byte for byte after the window closes.
    ImportedDataDir = "/srv/data/";
    ImportTime = 9 * kHour;
    SaveSettings({});
    const QByteArray before = SettingsFileText();
    ASSERT_FALSE(before.isEmpty());

    EXPECT_TRUE(Open([&](TfrmSettings* window) {
        // Every control is changed, so a cancel that let anything through would show up in memory
        // or in the file.
        Folder(window)->setText(TempPath(QStringLiteral("other")));
        QTest::mouseClick(AutoImportBox(window), Qt::LeftButton);
        Picker(window)->setTime(QTime(18, 30));
        GetParam().leave(window);
    }));

    EXPECT_EQ(ImportedDataDir, "/srv/data/");
    EXPECT_TRUE(AutoImport);
    EXPECT_NEAR(ImportTime, 9 * kHour, 1e-9);
    EXPECT_EQ(SettingsFileText(), before);
}

INSTANTIATE_TEST_SUITE_P(Ways, SettingsCancelTest,
                         ::testing::Values(CancelCase{"CancelButton",
                                                      [](TfrmSettings* w) {
                                                          // findChild is used directly because these lambdas
                                                          // sit at namespace scope, where the fixture's
                                                          // protected Control helpers are out of reach.
                                                          QTest::mouseClick(w->findChild<QPushButton*>("btnCancel"),
                                                                            Qt::LeftButton);
                                                      }},
                                           CancelCase{"Escape",
                                                      [](TfrmSettings* w) { QTest::keyClick(w, Qt::Key_Escape); }},
                                           CancelCase{"CloseBox", [](TfrmSettings* w) { w->close(); }}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsWindowTest, TimePickerIsEnabledExactlyWhileTheAutomaticImportIsChecked)
{
    // Off, so the picker starts disabled.
    AutoImport = false;
    EXPECT_TRUE(Open([&](TfrmSettings* window) {
        QCheckBox* box = AutoImportBox(window);
        TTimeEdit* picker = Picker(window);
        EXPECT_FALSE(picker->isEnabled());
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(box->isChecked());
        // Enabled within the click itself, with no pass of the event loop in between.
        EXPECT_TRUE(picker->isEnabled()) << "at once";
        box->setFocus();
        // The second toggle goes through the keyboard, so both the mouse and the Space key paths
        // are covered.
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(picker->isEnabled());
        window->reject();
    }));
}

TEST_F(SettingsWindowTest, FolderDialogSetsTheFolderAndItsCancelChangesNothing)
{
    const QString chosen = TempPath(QStringLiteral("الصادر"));
    // Created so that the dialog can be pointed at a folder that exists.
    ASSERT_TRUE(QDir().mkpath(chosen));
    ImportedDataDir = "/srv/data/";
    EXPECT_TRUE(Open([&](TfrmSettings* window) {
        QPushButton* side = Folder(window)->sideButton();

        // The first dialog is rejected, so the field must keep its text.
        WhenModalShows<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); }, window);
        QTest::mouseClick(side, Qt::LeftButton);
        EXPECT_EQ(Folder(window)->text(), QStringLiteral("/srv/data/"));

        WhenModalShows<QFileDialog>(
            [&](QFileDialog* dialog) {
                EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
                EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
                // "/srv/data/" does not exist here, so the dialog starts from the current folder.
                EXPECT_EQ(dialog->directory(), QDir::current()) << "a folder that does not exist is no place to start";
                // No title is given: Qt's own, in Arabic, as are its other texts.
                EXPECT_TRUE(dialog->windowTitle().contains(QRegularExpression(QStringLiteral("\\p{Arabic}"))))
                    << dialog->windowTitle().toStdString();
                EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft);
                EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("fileNameEdit"))->layoutDirection(),
                          Qt::LeftToRight);
                dialog->setDirectory(chosen);
                static_cast<QDialog*>(dialog)->accept(); // the dialog's own accept, as its button does
            },
            window);
        QTest::mouseClick(side, Qt::LeftButton);
        // Accepting after setDirectory puts the chosen folder in the field.
        EXPECT_EQ(Folder(window)->text(), chosen);
        window->reject();
    }));
}

TEST_F(SettingsWindowTest, FolderDialogOpensAtTheCurrentFolder)
{
    const QString current = TempPath(QStringLiteral("الحالي"));
    ASSERT_TRUE(QDir().mkpath(current));
    // A folder that exists, so the dialog should open in it.
    ImportedDataDir = current.toStdString();
    EXPECT_TRUE(Open([&](TfrmSettings* window) {
        QString shownAt;
        WhenModalShows<QFileDialog>(
            [&](QFileDialog* dialog) {
                shownAt = dialog->directory().absolutePath();
                dialog->reject();
            },
            window);
        QTest::mouseClick(Folder(window)->sideButton(), Qt::LeftButton);
        // Both sides go through absolutePath, so differences in how the same folder is written do
        // not matter.
        EXPECT_EQ(shownAt, QDir(current).absolutePath());
        window->reject();
    }));
}

// Types `text` key by key, Arabic letters too (QTest's own typing knows only ASCII keys).
void TypeKeys(QWidget* widget, const QString& text)
{
    // Each character is sent as Key_unknown carrying its text, so the widget sees only the text
    // and not a key code.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// What is typed into the time field, as an administrator types it: select all, type, then save
// with the button or Enter, the field still holding the focus.
struct TypedTimeCase {
    const char* typed;
    QTime saved; // invalid: the field keeps the time it had (08:15)
};

TEST_F(SettingsWindowTest, TheTimeTypedIsTheTimeSaved)
{
    // Besides 24-hour forms, the field takes the two Arabic marks and AM/PM: 7:30 with the second
    // mark is 19:30, 12:10 with the first is 00:10 and with the second 12:10. Hours past 23,
    // minutes past 59, 13 with a mark, and an empty field are refused, and the field keeps 08:15.
    const TypedTimeCase cases[] = {
        {"07:30", QTime(7, 30)},
        {"7:30", QTime(7, 30)},
        {"0730", QTime(7, 30)},
        {"19:05", QTime(19, 5)},
        {"0:00", QTime(0, 0)},
        {"23:59", QTime(23, 59)},
        {"7", QTime(7, 0)},
        {"07:30 ص", QTime(7, 30)},
        {"7:30 م", QTime(19, 30)},
        {"12:10 ص", QTime(0, 10)},
        {"12:10 م", QTime(12, 10)},
        {"07:30 مساءً", QTime(19, 30)},
        {"09:00 صباحا", QTime(9, 0)},
        {"07:30 AM", QTime(7, 30)},
        {"07:30 pm", QTime(19, 30)},
        {"24:00", QTime()},
        {"07:60", QTime()},
        {"13:00 م", QTime()},
        {"", QTime()},
    };
    // Every case runs twice, once saved with the button and once with Enter.
    for (const bool byEnter : {false, true}) {
        for (const TypedTimeCase& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (byEnter ? " then Enter" : " then Save"));
            // Reset each round to 08:15, the time a refused entry must leave in place.
            ImportTime = 8.25 * kHour;
            // On, so the picker is enabled and takes the typing.
            AutoImport = true;
            EXPECT_TRUE(Open([&](TfrmSettings* window) {
                // The window must be active for the key events sent to the focused picker to be
                // handled as typing.
                ASSERT_TRUE(QTest::qWaitForWindowActive(window));
                TTimeEdit* picker = Picker(window);
                picker->setFocus();
                // Ctrl+A then Backspace empty the field before the case is typed.
                QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(picker, Qt::Key_Backspace);
                TypeKeys(picker, QString::fromUtf8(c.typed));
                if (byEnter)
                    QTest::keyClick(picker, Qt::Key_Return);
                else
                    QTest::mouseClick(Button(window, "btnSave"), Qt::LeftButton);
                EXPECT_FALSE(window->isVisible()) << "saved and closed";
            }));
            const QTime saved = c.saved.isValid() ? c.saved : QTime(8, 15);
            // The expected time as a fraction of a day: 19:05 gives (19 + 5/60) / 24.
            EXPECT_NEAR(ImportTime, (saved.hour() + saved.minute() / 60.0) * kHour, 1e-9);
        }
    }
}

TEST_F(SettingsWindowTest, TheTimeIsSteppedByTheHourOrTheMinuteWhereTheCursorStands)
{
    // 23:30, one hour short of the wrap.
    ImportTime = 23.5 * kHour;
    EXPECT_TRUE(Open([&](TfrmSettings* window) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        TTimeEdit* picker = Picker(window);
        picker->setFocus();
        auto* edit = picker->findChild<QLineEdit*>();
        // The cursor at 1 stands in the hours, so Up steps the hour from 23 round to 00 and leaves
        // the minutes at 30.
        edit->setCursorPosition(1);
        QTest::keyClick(picker, Qt::Key_Up);
        EXPECT_EQ(picker->text(), QStringLiteral("00:30")) << "round the clock";
        // Position 4 is in the minutes of "00:30", so Down gives 00:29 and leaves the hour alone.
        edit->setCursorPosition(4);
        QTest::keyClick(picker, Qt::Key_Down);
        EXPECT_EQ(picker->text(), QStringLiteral("00:29"));
        // Typed, then left: the text says the time in its own form.
        edit->selectAll();
        TypeKeys(picker, QStringLiteral("6:05 م"));
        // Moving the focus away makes the field rewrite the typed text in its own 24-hour form.
        Folder(window)->setFocus();
        EXPECT_EQ(picker->text(), QStringLiteral("18:05"));
        QTest::mouseClick(Button(window, "btnSave"), Qt::LeftButton);
    }));
    EXPECT_NEAR(ImportTime, (18 + 5 / 60.0) * kHour, 1e-9);
}

TEST_F(SettingsWindowTest, FailingSaveShowsItsErrorAndLeavesTheWindowOpen)
{
    // A folder where the settings file should be: it cannot be replaced by a file.
    const std::string settingsFile = GetSettingsFilePath();
    // A folder at the settings file's own path, so the write fails.
    std::filesystem::create_directories(settingsFile);
    QString shownError;
    bool stillOpen = false;
    EXPECT_TRUE(Open([&](TfrmSettings* window) {
        Folder(window)->setText(QStringLiteral("/srv/new/"));
        Picker(window)->setTime(QTime(5, 15));
        // The error dialog is read and accepted, so that the save click returns and the window can
        // be checked.
        WhenModalShows<TFDialog>(
            [&](TFDialog* dialog) {
                shownError = dialog->findChild<QLabel*>(QStringLiteral("lbl_Msg"))->text();
                dialog->accept();
            },
            window);
        QTest::mouseClick(Button(window, "btnSave"), Qt::LeftButton);
        // Read before reject, which closes the window.
        stillOpen = window->isVisible();
        window->reject();
    }));
    // An Arabic sentence, then the file, kept left to right inside the right-to-left message, and
    // the system's reason in Arabic, on lines of their own.
    const QStringList lines = shownError.split(QChar('\n'));
    // The sentence, the file, the reason in Arabic, and the system's own text.
    ASSERT_EQ(lines.size(), 4) << shownError.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("تعذر حفظ الإعدادات في الملف"));
    // The file may wrap after each folder (a zero-width space follows each "/").
    EXPECT_EQ(QString(lines[1]).remove(QChar(0x200B)),
              QStringLiteral("\u200F\u2066%1\u2069").arg(QString::fromStdString(settingsFile)));
    EXPECT_EQ(lines[2], QStringLiteral("المسار مجلد وليس ملفا"));
    // The system's text is only required to be there, not to have given wording.
    EXPECT_FALSE(lines[3].isEmpty());
    EXPECT_TRUE(stillOpen);
    // The edited values reached the settings in memory before the write failed.
    EXPECT_EQ(ImportedDataDir, "/srv/new/");
    EXPECT_NEAR(ImportTime, 5.25 * kHour, 1e-9);
}

} // namespace
} // namespace tarvik
