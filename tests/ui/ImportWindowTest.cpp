// The import window against simulated terminals: its controls, the device list and the last
// operation, the connection check and its messages, the import run with its log and progress,
// closing during a run, and the modal opening.
#include <QColor>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ImportWindowSupport.h"
#include "ModalDriver.h"
#include "SimRecords.h"
#include "SimTestSupport.h"
#include "TempFiles.h"
#include "core/DayTime.h"
#include "sdk/RecordTime.h"
#include "ui/DevicesWindow.h"
#include "ui/ImportLogModel.h"
#include "ui/STButton.h"
#include "ui/STEdit.h"
#include "ui/SettingsWindow.h"

namespace tarvik::test {
namespace {

// The texts the window shows in its message boxes, compared with what MessageCatcher notes. In the
// messages, kNotConnected is followed by a carriage return (QChar(13)) and the name of each device
// that did not answer.
const QString kNoDeviceChosen = QStringLiteral("لم يتم إختيار أي جهاز");
const QString kNoDeviceDefined =
    QStringLiteral("لم يتم تعريف أي جهاز بعد. الرجاء تعريف الأجهزة أولا من شاشة تعريف الأجهزة");
const QString kNotConnected = QStringLiteral("الأجهزة التالية غير متصلة :");
const QString kNoOutputFolder = QStringLiteral("الرجاء تحديد مسار حفظ البيانات المستوردة من الإعدادات");

// Unlike Control, this does not check that the field exists; a wrong name dereferences null.
QString FieldText(TfrmImportData* window, const char* name)
{
    return window->findChild<TSTEdit*>(QString::fromLatin1(name))->text();
}

TEST_F(ImportWindowTest, ControlsCarryTheirCaptionsAndHints)
{
    TfrmImportData& window = Open();
    EXPECT_EQ(window.objectName(), "frmImportData");
    EXPECT_EQ(window.windowTitle(), "Tarvik");
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
    // The window has a fixed size: minimize button, no maximize button.
    EXPECT_EQ(window.size(), QSize(757, 484));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);

    const struct {
        const char* panel;
        const char* caption;
    } panels[] = {
        {"pnlToolBar", "إستيراد بيانات أجهزة الدوام"},
        {"STPanel5", " قائمة  الأجهزة "},
        {"STPanel7", "بيانات آخر عملية إستيراد : "},
        {"pnlImportTitle", "......."},
    };
    for (const auto& p : panels)
        EXPECT_EQ(Control<TSTPanel>(p.panel)->caption(), QString::fromUtf8(p.caption)) << p.panel;

    const struct {
        const char* button;
        const char* caption;
    } buttons[] = {{"btnCheckConnecting", "فحص الإتصال"}, {"btnImport", "بدأ إستيراد البيانات"}};
    // UTF-8 literals, so they are compared through QString::fromUtf8.
    for (const auto& b : buttons)
        EXPECT_EQ(Control<TSTButton>(b.button)->text(), QString::fromUtf8(b.caption)) << b.button;

    const struct {
        const char* button;
        const char* hint;
    } hidden[] = {{"STButton1", "الإعدادات"}, {"STButton2", "تعريف أجهزة مراقبة الدوام"}};
    // These buttons carry hints although they are hidden; later tests still click them
    // programmatically.
    for (const auto& h : hidden) {
        EXPECT_EQ(Control<TSTButton>(h.button)->toolTip(), QString::fromUtf8(h.hint)) << h.button;
        EXPECT_FALSE(Control<TSTButton>(h.button)->isVisible()) << h.button;
    }

    const struct {
        const char* field;
        const char* caption;
    } fields[] = {
        {"edtOperDate", "تاريخ العملية : "},
        {"edtOperTotalEnrolls", "عدد الحركات"},
        {"edtOperFirstMoveDate", "الحركة الأولى"},
        {"edtOperLastMoveDate", "الحركة الأخيرة "},
        {"edtOperNote", "ملاحظات"},
    };
    for (const auto& f : fields) {
        auto* field = Control<TSTEdit>(f.field);
        EXPECT_EQ(field->caption(), QString::fromUtf8(f.caption)) << f.field;
        // Before any entry is selected, every last-operation field is read-only and empty.
        EXPECT_TRUE(field->isReadOnly()) << f.field;
        EXPECT_TRUE(field->text().isEmpty()) << f.field;
    }

    auto* progress = Control<QProgressBar>("pbImport");
    // At rest the progress bar has a maximum of 1000, not 0; a 0 maximum would show it busy.
    EXPECT_EQ(progress->maximum(), 1000);
    EXPECT_EQ(progress->value(), 0);
    EXPECT_EQ(Control<QListView>("lbLog")->model()->rowCount(), 0);
    EXPECT_EQ(Control<QWidget>("pnlDevicesList")->width(), 287);
    // Called only for its EXPECT_NE inside Control, which checks that pnlMain exists.
    Control<QWidget>("pnlMain");
}

// The rows of the device list and of the log keep one height before and after a run, whatever the
// first row holds, tall enough for Arabic with its marks.
TEST_F(ImportWindowTest, ListRowsKeepOneHeightTallEnoughForArabicWithItsMarks)
{
    const QString marked = QStringLiteral("البَوَّابَةُ الشَّرْقِيَّةُ");
    AddTerminal("Gate", Answering(3));
    AddTerminal(marked.toStdString(), Answering(2));
    Open();
    // Takes the height of row 0, expects it to be at least the font's bounding box for the marked
    // text, and expects every other row to match it.
    const auto rowHeight = [&marked](const QAbstractItemView* list) {
        const QAbstractItemModel* model = list->model();
        const int height = list->visualRect(model->index(0, 0)).height();
        EXPECT_GE(height, QFontMetrics(list->font()).boundingRect(marked).height()) << list->objectName().toStdString();
        for (int row = 1; row < model->rowCount(); ++row)
            EXPECT_EQ(list->visualRect(model->index(row, 0)).height(), height) << row;
        return height;
    };
    const int entryHeight = rowHeight(Entries());
    EXPECT_TRUE(Press("btnImport").isEmpty());
    EXPECT_EQ(rowHeight(Entries()), entryHeight);
    auto* log = Control<QListView>("lbLog");
    // The second device's name ends the log (its disconnect line), so the log has a row with the
    // marks to measure.
    ASSERT_TRUE(LogLines().last().contains(marked));
    rowHeight(log);
}

TEST_F(ImportWindowTest, ListsTheActiveDevicesInListOrderAllChecked)
{
    // Ports 1 to 5 have no simulator; listing the devices contacts no terminal. Only the three
    // active devices show, in list order.
    AddDevice("Gate A", 1, edtFingerPrint, true);
    AddDevice("Store", 2, edtFingerPrint, false);
    AddDevice("البوابة الشرقية", 3, edtZKVer3, true);
    AddDevice("Old", 4, edtHandPunch, false);
    AddDevice("Yard", 5, edtHandPunch, true);
    Open();

    ASSERT_EQ(Entries()->count(), 3);
    EXPECT_EQ(Entries()->item(0)->text(), "Gate A");
    EXPECT_EQ(Entries()->item(1)->text(), QStringLiteral("البوابة الشرقية"));
    EXPECT_EQ(Entries()->item(2)->text(), "Yard");
    EXPECT_EQ(Checked(), (std::vector<bool>{true, true, true}));

    // Filling again starts afresh, all checked.
    Entries()->item(1)->setCheckState(Qt::Unchecked);
    // "Store" is activated after entry 1 was unchecked. Refilling gives 4 entries, all checked, so
    // earlier check states are not kept.
    devices[1].DeviceActive = true;
    window()->FillDevicesCheckList();
    EXPECT_EQ(Entries()->count(), 4);
    EXPECT_EQ(Checked(), (std::vector<bool>(4, true)));
}

// Fields: `name` becomes the test's suffix, `locale` is set for time formatting, and the last
// three are the expected texts of the date fields.
struct LastOperationCase {
    const char* name;
    const char* locale;
    const char* operDate;
    const char* firstMove;
    const char* lastMove;
};

class LastOperationTest : public ImportWindowTest, public ::testing::WithParamInterface<LastOperationCase> {};

TEST_P(LastOperationTest, ShowsTheDatesInTheLocaleWithTwoAndFourDigitYears)
{
    ScopedTimeLocale locale(GetParam().locale);
    // A locale missing on the machine skips the case rather than failing it.
    if (!locale.ok())
        GTEST_SKIP() << GetParam().locale << " is not installed";
    AddDevice("Gate A", 1, edtFingerPrint, true);
    // Only the second device gets an operation, so row 1 shows it and row 0 shows the empty case.
    TEnrollOperation& op = AddDevice("Gate B", 2, edtFingerPrint, true).EnrollOperation;
    op.OperDate = EncodeDate(2026, 12, 14);
    op.OperTime = EncodeTime(9, 5, 30);
    op.OperTotalEnrolls = 1234;
    op.OperFirstMoveDate = EncodeDate(2026, 11, 1);
    op.OperFirstMoveTime = EncodeTime(7, 58, 0);
    op.OperLastMoveDate = EncodeDate(2026, 12, 13);
    op.OperLastMoveTime = EncodeTime(17, 2, 0);
    op.OperNote = "ملاحظة";
    Open();

    SelectEntry(1);
    // The operation date has a two-digit year and the move dates four digits. Each is followed by
    // two spaces and hours and minutes, with seconds dropped. Example: 2026-12-14 at 09:05:30
    // shows as "Monday 14/12/26  09:05" in the C locale, with the weekday named in the locale's
    // language.
    EXPECT_EQ(FieldText(window(), "edtOperDate"), QString::fromUtf8(GetParam().operDate));
    EXPECT_EQ(FieldText(window(), "edtOperTotalEnrolls"), "1234");
    EXPECT_EQ(FieldText(window(), "edtOperFirstMoveDate"), QString::fromUtf8(GetParam().firstMove));
    EXPECT_EQ(FieldText(window(), "edtOperLastMoveDate"), QString::fromUtf8(GetParam().lastMove));
    EXPECT_EQ(FieldText(window(), "edtOperNote"), QStringLiteral("ملاحظة"));

    // A device whose operation was never filled: no dates, no movements, no note.
    SelectEntry(0);
    EXPECT_EQ(FieldText(window(), "edtOperDate"), "");
    // The count still shows "0" while the empty date fields show nothing.
    EXPECT_EQ(FieldText(window(), "edtOperTotalEnrolls"), "0");
    EXPECT_EQ(FieldText(window(), "edtOperFirstMoveDate"), "");
    EXPECT_EQ(FieldText(window(), "edtOperLastMoveDate"), "");
    EXPECT_EQ(FieldText(window(), "edtOperNote"), "");
}

// The lambda names each case by its `name`, giving the suffixes C, German and Arabic.
INSTANTIATE_TEST_SUITE_P(Locales, LastOperationTest,
                         ::testing::Values(LastOperationCase{"C", "C", "Monday 14/12/26  09:05",
                                                             "Sunday 01/11/2026  07:58", "Sunday 13/12/2026  17:02"},
                                           LastOperationCase{"German", "de_DE.UTF-8", "Montag 14/12/26  09:05",
                                                             "Sonntag 01/11/2026  07:58", "Sonntag 13/12/2026  17:02"},
                                           LastOperationCase{"Arabic", "ar_EG.UTF-8", "الاثنين 14/12/26  09:05",
                                                             "الأحد 01/11/2026  07:58", "الأحد 13/12/2026  17:02"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImportWindowTest, OnlyTheDatePartDecidesWhetherADateShows)
{
    TEnrollOperation& op = AddDevice("Gate A", 1, edtFingerPrint, true).EnrollOperation;
    // Times without dates: OperDate and OperFirstMoveDate stay 0. OperLastMoveDate has a date but
    // no time.
    op.OperTime = 0.5;
    op.OperFirstMoveTime = 0.25;
    op.OperLastMoveDate = EncodeDate(2026, 1, 1);
    Open();
    SelectEntry(0);
    EXPECT_EQ(FieldText(window(), "edtOperDate"), "");
    EXPECT_EQ(FieldText(window(), "edtOperFirstMoveDate"), "");
    // A zero date hides the field whatever its time; a nonzero date shows even at midnight.
    EXPECT_FALSE(FieldText(window(), "edtOperLastMoveDate").isEmpty());
}

TEST_F(ImportWindowTest, WithoutACheckedDeviceBothButtonsSaySoAndNothingRuns)
{
    // An empty list (the first day: devices are to be defined first), and a list whose entries are
    // all unchecked.
    Open();
    // With an empty list, both buttons show kNoDeviceDefined.
    EXPECT_EQ(Press("btnCheckConnecting"), QStringList{kNoDeviceDefined});
    EXPECT_EQ(Press("btnImport"), QStringList{kNoDeviceDefined});

    sim::TerminalSim& sim = AddTerminal("Gate A", Answering(10));
    // Open replaces the window with a new one on the list, which now holds one device.
    Open();
    Entries()->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Press("btnCheckConnecting"), QStringList{kNoDeviceChosen});
    EXPECT_EQ(Press("btnImport"), QStringList{kNoDeviceChosen});
    // An empty request log means neither button contacted the terminal.
    EXPECT_TRUE(sim.RequestLog().empty());
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(ImportWindowTest, TheOutputFolderIsCheckedBeforeAnyTerminalIsContacted)
{
    sim::TerminalSim& sim = AddTerminal("Gate A", Answering(10));
    // Points the output folder at a directory that does not exist.
    ImportedDataDir = (outputFolder() / "missing").string();
    Open();
    EXPECT_EQ(Press("btnImport"), QStringList{kNoOutputFolder});
    EXPECT_TRUE(sim.RequestLog().empty());
    // A refused import leaves the check states and the initial title as they were.
    EXPECT_EQ(Checked(), std::vector<bool>{true});
    EXPECT_EQ(Title(), ".......");
}

TEST_F(ImportWindowTest, DevicesThatDoNotAnswerAreUncheckedAndNamedThenTheRestImports)
{
    sim::TerminalSim& a = AddTerminal("A", Answering(12));
    AddTerminal("B", Silent());
    AddTerminal("C", Silent());
    Open();

    // One message names every device that did not answer, in list order. Those entries are
    // unchecked.
    EXPECT_EQ(Press("btnImport"), QStringList{kNotConnected + QChar(13) + "B" + QChar(13) + "C"});
    EXPECT_EQ(Checked(), (std::vector<bool>{true, false, false}));
    // No run: nothing was imported.
    EXPECT_EQ(a.RecordCount(), 12u);
    EXPECT_EQ(Title(), ".......");
    EXPECT_TRUE(LogLines().isEmpty());

    // Only A is checked now, so the second press runs.
    EXPECT_TRUE(Press("btnImport").isEmpty());
    EXPECT_EQ(Title(), "...");
    const QStringList lines = LogLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), " Connecting device : A By network : 127.0.0.1");
    EXPECT_EQ(lines.last(), "Disconnect_from : A");
    EXPECT_FALSE(lines.join('\n').contains(QStringLiteral(": B")));
}

// A terminal lost in the middle of its transfer: the window's log says so, the terminal keeps its
// records, and the run goes on with the next device.
TEST_F(ImportWindowTest, ATransferCutInTheMiddleSaysSoAndTheRunGoesOn)
{
    // The simulator drops the connection during its 3000-record transfer. The log line reports 0
    // records read.
    auto cut = Answering(3000);
    cut.fault = sim::Fault::kCloseMidTransfer;
    sim::TerminalSim& a = AddTerminal("A", cut);
    sim::TerminalSim& b = AddTerminal("B", Answering(8));
    Open();
    EXPECT_TRUE(Press("btnImport").isEmpty());
    const QStringList lines = LogLines();
    EXPECT_TRUE(lines.contains("The terminal stopped answering after 0 of 3000 records; it keeps its records"))
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.count("Import_done"), 1); // B's
    EXPECT_EQ(lines.last(), "Disconnect_from : B");
    // The cut terminal keeps every record, while B is emptied.
    EXPECT_EQ(a.RecordCount(), 3000u);
    EXPECT_EQ(b.RecordCount(), 0u);
}

TEST_F(ImportWindowTest, TheConnectionButtonChangesNothingWhenEveryDeviceAnswers)
{
    // Both devices answer, so the check finds nothing to report.
    sim::TerminalSim& a = AddTerminal("A", Answering(8));
    AddTerminal("B", Answering(8));
    Open();
    EXPECT_TRUE(Press("btnCheckConnecting").isEmpty());
    EXPECT_EQ(Checked(), (std::vector<bool>{true, true}));
    // The check reads no records from the terminal.
    EXPECT_EQ(a.RecordCount(), 8u);
    EXPECT_TRUE(LogLines().isEmpty()); // its lines go nowhere
    EXPECT_EQ(Title(), ".......");
}

TEST_F(ImportWindowTest, AHandPunchDeviceIsNeverConnected)
{
    AddTerminal("A", Answering(8));
    // Port 1 has no simulator, but the test expects this device to fail the check whatever its
    // port.
    AddDevice("Punch", 1, edtHandPunch, true);
    Open();
    EXPECT_EQ(Press("btnCheckConnecting"), QStringList{kNotConnected + QChar(13) + "Punch"});
    EXPECT_EQ(Checked(), (std::vector<bool>{true, false}));

    // Checking it again and importing gives the same refusal and unchecks it again. Nothing is
    // logged because the run never starts.
    Entries()->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(Press("btnImport"), QStringList{kNotConnected + QChar(13) + "Punch"});
    EXPECT_EQ(Checked(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(ImportWindowTest, ARunImportsEachCheckedDeviceInOrderWithItsLinesAndProgress)
{
    AddTerminal("A", Answering(10));
    AddTerminal("B", Answering(7));
    Open();
    EXPECT_TRUE(Press("btnImport").isEmpty());

    // The nine lines each device writes. Both simulators report the same serial number. The
    // capacity line rounds 10 of 100000 down to 0%.
    auto lines = [](const QString& name, int records) {
        return QStringList{" Connecting device : " + name + " By network : 127.0.0.1",
                           " Connection successfully with : " + name,
                           "Device Serial_No : TRVKSIM0000001",
                           "Total records : " + QString::number(records),
                           "The terminal holds " + QString::number(records) + " of 100000 records (0%)",
                           "Lang Start importing process please wait",
                           "Import_done",
                           "Time attendance has been emptied",
                           "Disconnect_from : " + name};
    };
    const QStringList firstRun = lines("A", 10) + lines("B", 7);
    EXPECT_EQ(LogLines(), firstRun);
    // The newest line is selected; the progress bar shows the last device's end.
    auto* log = Control<QListView>("lbLog");
    EXPECT_EQ(log->currentIndex().row(), log->model()->rowCount() - 1);
    auto* progress = Control<QProgressBar>("pbImport");
    // The progress maximum is the record count of the last device imported, B's 7.
    EXPECT_EQ(progress->maximum(), 7);
    EXPECT_EQ(progress->value(), 7);
    EXPECT_EQ(Title(), "...");
    EXPECT_TRUE(Control<QWidget>("pnlToolBar")->isEnabled());

    // A second run, of emptied terminals, adds its lines under those of the first. Their total of
    // 0 records leaves the progress bar empty (not busy).
    EXPECT_TRUE(Press("btnImport").isEmpty());
    const QStringList all = LogLines();
    EXPECT_EQ(all.mid(0, firstRun.size()), firstRun);
    // One line for each terminal emptied by the first run.
    EXPECT_EQ(all.count("There are no records process will be ignored"), 2);
    EXPECT_EQ(all.last(), "Disconnect_from : B");
    EXPECT_EQ(log->currentIndex().row(), log->model()->rowCount() - 1);
    // QProgressBar shows a busy indicator when minimum and maximum are both 0, so the maximum must
    // stay above 0.
    EXPECT_GT(progress->maximum(), 0);
    EXPECT_EQ(progress->value(), 0);
}

// Each run opens with a separator that gives its time and ends with one Arabic line per device,
// right to left, in the colour of what became of it.
TEST_F(ImportWindowTest, ARunEndsWithASummaryLinePerDeviceInItsColour)
{
    AddTerminal("Emptied", Answering(10));
    AddTerminal("Kept", Answering(6));
    // A DeviceEmptySetting of 0 keeps the records on the terminal after import; the summary says
    // so.
    devices[1].DeviceEmptySetting = 0;
    AddTerminal("Few", Answering(3));
    sim::TerminalSimOptions cut = Answering(4000);
    cut.fault = sim::Fault::kCloseMidTransfer;
    AddTerminal("Cut", cut);
    // Five punches and one whose employee number is no number: it is held instead of imported.
    sim::TerminalSim& held = AddTerminal("Held", Answering(0));
    // "X7" is not a number, so 5 of the 6 punches are imported and 1 is held.
    for (const char* pin : {"1", "2", "X7", "3", "4", "5"})
        held.Punch(tarvik::test::Punch(pin, {2026, 3, 2, 8, 0, 0}));
    Open();
    EXPECT_TRUE(Press("btnImport").isEmpty());

    const auto files = OperationFiles();
    // Only Emptied, Kept and Held save files, named D1_, D2_ and D5_ after their device numbers.
    // Sorted by name, they line up with the summary's order.
    ASSERT_EQ(files.size(), 3u);
    const auto name = [](const std::filesystem::path& file) {
        return QString::fromStdString(file.filename().string());
    };
    // `rtl` wraps text in the Unicode right-to-left isolate (U+2067) and the pop directional
    // isolate (U+2069). `isolated` uses the first-strong isolate (U+2068), so names and file names
    // keep their own direction. LogLines drops lines starting with U+2067, so summary lines must
    // be read through AllLogLines.
    const auto rtl = [](const QString& text) { return QChar(0x2067) + text + QChar(0x2069); };
    const auto isolated = [](const QString& text) { return QChar(0x2068) + text + QChar(0x2069); };
    const QStringList all = AllLogLines();
    ASSERT_GE(all.size(), 6);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^─+  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  ─+$"))
                    .match(all.first())
                    .hasMatch())
        << all.first().toStdString();
    // The last six lines are the heading and then one line per device, in list order.
    const QStringList summary = all.mid(all.size() - 6);
    EXPECT_EQ(summary, (QStringList{
                           rtl(QStringLiteral("نتيجة الإستيراد :")),
                           rtl(isolated("Emptied") + QStringLiteral(" : تم إستيراد 10 حركة إلى ") +
                               isolated(name(files[0])) + QStringLiteral("، وتم تفريغ الجهاز")),
                           rtl(isolated("Kept") + QStringLiteral(" : تم إستيراد 6 حركة إلى ") +
                               isolated(name(files[1])) + QStringLiteral("، وبقيت في الجهاز")),
                           rtl(isolated("Few") + QStringLiteral(" : لم يتم الإستيراد، عدد الحركات 3 أقل من المطلوب")),
                           rtl(isolated("Cut") + QStringLiteral(" : فشل الإستيراد : ") +
                               isolated(QStringLiteral("The log was not read whole; the terminal keeps its records"))),
                           rtl(isolated("Held") + QStringLiteral(" : تم إستيراد 5 حركة إلى ") + isolated(name(files[2])) +
                               QStringLiteral("، و1 حركة محجوزة، وتم تفريغ الجهاز")),
                       }));

    // Successes, warnings and failures in colours of their own, the summary's lines at the right.
    const QAbstractItemModel* log = Control<QListView>("lbLog")->model();
    const auto colour = [log](int row) { return log->index(row, 0).data(Qt::ForegroundRole).value<QColor>(); };
    // `first` is Emptied's line. The next lines are Kept, Few (warning) and Cut (error). Held's
    // colour is not checked.
    const int first = int(all.size()) - 5;
    const QColor ok = colour(first), kept = colour(first + 1), warning = colour(first + 2), error = colour(first + 3);
    EXPECT_TRUE(ok.isValid());
    EXPECT_EQ(kept, ok);
    EXPECT_TRUE(warning.isValid());
    EXPECT_TRUE(error.isValid());
    EXPECT_NE(ok, warning);
    EXPECT_NE(warning, error);
    EXPECT_NE(ok, error);
    // The "fewer than 5 records" line among the device lines takes the summary's warning colour.
    EXPECT_EQ(colour(int(all.indexOf("Records counts are less than 5 process will be ignored"))), warning);
    EXPECT_FALSE(colour(0).isValid()) << "other lines keep the list's own colour";
    // From the heading (first - 1) to the end, every line is right-aligned. Only the horizontal
    // bits are compared.
    for (int row = first - 1; row < int(all.size()); ++row)
        EXPECT_EQ(log->index(row, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                  Qt::AlignRight);

    // The next run opens with a separator of its own.
    EXPECT_TRUE(Press("btnImport").isEmpty());
    EXPECT_EQ(AllLogLines().filter(QRegularExpression(QStringLiteral("^──"))).size(), 2);
}

// A terminal that keeps its log and gives new records only: a second run finds nothing new, which
// the summary says as a success.
TEST_F(ImportWindowTest, ARunWithNothingNewSaysSoAsASuccess)
{
    AddTerminal("New only", Answering(6));
    // With this setting, the terminal keeps its log and a later run takes only records it has not
    // given before.
    devices[0].DeviceEmptySetting = kImportNewRecordsOnly;
    Open();
    EXPECT_TRUE(Press("btnImport").isEmpty());
    EXPECT_TRUE(Press("btnImport").isEmpty());
    // The second run writes no file.
    EXPECT_EQ(OperationFiles().size(), 1u);
    const QStringList all = AllLogLines();
    ASSERT_FALSE(all.isEmpty());
    // The last line is one RLI-wrapped line, with the name isolated between U+2068 and U+2069.
    EXPECT_EQ(all.last(), QString(QChar(0x2067)) + QChar(0x2068) + QStringLiteral("New only") + QChar(0x2069) +
                              QStringLiteral(" : لا توجد حركات جديدة، لم يتم حفظ أي ملف") + QChar(0x2069));
    const QAbstractItemModel* log = Control<QListView>("lbLog")->model();
    const auto colour = [log](int row) { return log->index(row, 0).data(Qt::ForegroundRole).value<QColor>(); };
    // The no-news line takes the colour of the first run's import line, that is, the success
    // colour.
    EXPECT_EQ(colour(int(all.size()) - 1), colour(int(all.indexOf(all.filter(QStringLiteral("تم إستيراد")).first()))));
}

// A terminal that takes its time with every transfer, so that a run can be watched.
sim::TerminalSimOptions Slow(std::size_t records)
{
    sim::TerminalSimOptions o = Answering(records);
    o.fault = sim::Fault::kSlow;
    // 250 ms stays under the 400 ms answer deadline of WindowTestTimeouts, so the slowness never
    // counts as silence.
    o.slowDelay = std::chrono::milliseconds(250); // within the answer deadline
    return o;
}

// While a log is transferred, the progress bar follows the records received, before the first
// record is taken from the log.
TEST_F(ImportWindowTest, TheProgressBarMovesWithTheRecordsReceived)
{
    constexpr int kRecords = 8000; // some chunks of a transfer, each after the terminal's pause
    AddTerminal("Big", Slow(kRecords));
    Open();
    auto* progress = Control<QProgressBar>("pbImport");
    const auto* log = static_cast<const TImportLogModel*>(Control<QListView>("lbLog")->model());
    // True once the log holds the start-of-import line, which comes after the transfer. Values
    // seen before it belong to the transfer itself.
    const auto transferred = [log] {
        for (int row = 0; row < log->Count(); ++row) {
            if (log->Text(row) == "Lang Start importing process please wait")
                return true;
        }
        return false;
    };
    std::vector<int> duringTransfer;
    // Only intermediate values count: the maximum must be the device's total, the value strictly
    // between 0 and full, and the line not yet seen. Passing `progress` as context disconnects the
    // lambda when the bar goes.
    QObject::connect(progress, &QProgressBar::valueChanged, progress, [&](int value) {
        if (progress->maximum() == kRecords && value > 0 && value < kRecords && !transferred())
            duringTransfer.push_back(value);
    });
    EXPECT_TRUE(Press("btnImport").isEmpty());
    // 8000 records arrive in several chunks, so at least two distinct values must show during the
    // transfer, in rising order.
    EXPECT_GE(duringTransfer.size(), 2u) << "the bar stood still during the transfer";
    EXPECT_TRUE(std::is_sorted(duringTransfer.begin(), duringTransfer.end()));
    EXPECT_EQ(progress->value(), kRecords);
}

TEST_F(ImportWindowTest, DuringARunTheWindowShowsTheDeviceAndTakesNoInputAndClosesAfterIt)
{
    AddTerminal("A", Slow(6));
    Open();
    Control<QAbstractButton>("btnImport")->click();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return Title() == QStringLiteral(" جاري إستيراد بيانات الجهاز  (A)..."); }, 10000));
    EXPECT_TRUE(window()->isRunning());
    EXPECT_FALSE(Control<QWidget>("pnlDevicesList")->isEnabled());
    EXPECT_FALSE(Control<QWidget>("pnlToolBar")->isEnabled());

    // Closing waits for the end of the run.
    window()->close();
    // close() is deferred while a run is going, so the window is still visible right after the
    // call.
    EXPECT_TRUE(window()->isVisible());
    // It hides itself once the run ends. WA_DeleteOnClose is off in Open, so it can still be
    // queried.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window()->isVisible(); }, 20000));
    EXPECT_FALSE(window()->isRunning());
    EXPECT_EQ(Title(), "...");
    EXPECT_TRUE(LogLines().contains("Import_done"));
    EXPECT_EQ(LogLines().last(), "Disconnect_from : A");
}

TEST_F(ImportWindowTest, OpenImportWindowShowsItModallyAsTheActiveImportWindow)
{
    AddTerminal("A", Answering(6));
    bool checked = false;
    // The callback runs while the modal window is shown, inside OpenImportWindow.
    // ActiveImportWindow points at it then and is null again once OpenImportWindow returns.
    WhenModalShows<TfrmImportData>([&](TfrmImportData* window) {
        checked = true;
        EXPECT_EQ(ActiveImportWindow, window);
        EXPECT_TRUE(window->isModal());
        EXPECT_EQ(window->findChild<QListWidget*>(QStringLiteral("chbDevices"))->count(), 1);
        window->close();
    });
    OpenImportWindow(devices);
    EXPECT_TRUE(checked);
    EXPECT_EQ(ActiveImportWindow, nullptr);
}

TEST_F(ImportWindowTest, TheHiddenDevicesButtonOpensTheDevicesWindowThenListsTheDevicesAnew)
{
    AddDevice("A", 1, edtFingerPrint, true);
    AddDevice("B", 2, edtFingerPrint, false);
    Open();
    Entries()->item(0)->setCheckState(Qt::Unchecked);
    bool shown = false;
    // The device list changes while the devices window is open. After it closes, the import list
    // is filled anew: B appears and A's cleared check is restored.
    WhenModalShows<TFrmDevices>([&](TFrmDevices* devicesWindow) {
        shown = true;
        devices[1].DeviceActive = true;
        devicesWindow->close();
    });
    Control<QAbstractButton>("STButton2")->click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(Entries()->count(), 2);
    EXPECT_EQ(Checked(), (std::vector<bool>{true, true}));
}

TEST_F(ImportWindowTest, TheHiddenSettingsButtonOpensTheSettingsWindow)
{
    Open();
    bool shown = false;
    WhenModalShows<TfrmSettings>([&](TfrmSettings* settingsWindow) {
        shown = true;
        settingsWindow->close();
    });
    Control<QAbstractButton>("STButton1")->click();
    EXPECT_TRUE(shown);
}

TEST_F(ImportWindowTest, TheLogAndTheProgressBarFollowTheDevicesReports)
{
    // A kind that writes a line for every record.
    AddTerminal("A", Answering(80), edtZKVer3);
    Open();
    auto* progress = Control<QProgressBar>("pbImport");
    std::vector<std::pair<int, int>> shown;
    // Notes the maximum and value at each change of the bar.
    QObject::connect(progress, &QProgressBar::valueChanged,
                     [&] { shown.emplace_back(progress->maximum(), progress->value()); });
    EXPECT_TRUE(Press("btnImport").isEmpty());

    // Records done out of 80, rising to 80; reports that came faster than the window took them
    // are summed up by the latest.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::make_pair(80, 80));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].first, 80) << i;
        // valueChanged fires only on a change, so values that rise strictly show that the bar
        // never went back. Values may skip, because reports that came quickly are merged.
        EXPECT_TRUE(i == 0 || shown[i].second > shown[i - 1].second) << i;
    }

    auto* log = Control<QListView>("lbLog");
    EXPECT_GT(log->model()->rowCount(), 80);
    EXPECT_EQ(log->currentIndex().row(), log->model()->rowCount() - 1);
    EXPECT_GT(log->verticalScrollBar()->maximum(), 0);
    // The newest line is current and the log is scrolled to its bottom.
    EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
}

// Used on QString values and, through Contains, on the lines of a QStringList.
MATCHER_P(StartsWith, prefix, "")
{
    return arg.startsWith(prefix);
}

TEST_F(ImportWindowTest, EachSuccessfulImportIsSavedAsAnOperationFileAndInTheDeviceList)
{
    sim::TerminalSim& a = AddTerminal("A", Answering(10));
    sim::TerminalSim& b = AddTerminal("B", Answering(7));
    Open();
    // The last-operation fields are not refreshed by a run.
    SelectEntry(0);
    // Read before the run, to show below that the shown field stays stale until the entry is
    // selected again.
    EXPECT_EQ(FieldText(window(), "edtOperTotalEnrolls"), "0");

    EXPECT_TRUE(Press("btnImport").isEmpty());
    const auto files = OperationFiles();
    ASSERT_EQ(files.size(), 2u);
    // File names start with D, the device number and an underscore.
    EXPECT_THAT(QString::fromStdString(files[0].filename().string()), StartsWith("D1_"));
    EXPECT_THAT(QString::fromStdString(files[1].filename().string()), StartsWith("D2_"));
    const TEnrollOperation first = ReadOperation(files[0]);
    const TEnrollOperation second = ReadOperation(files[1]);
    EXPECT_EQ(first.OperId, 1);
    EXPECT_EQ(second.OperId, 2);
    EXPECT_EQ(first.Count(), 10u);
    EXPECT_EQ(second.Count(), 7u);
    EXPECT_EQ(first.OperGuid.size(), 38u);
    EXPECT_EQ(second.OperGuid.size(), 38u);
    EXPECT_NE(first.OperGuid, second.OperGuid);
    // Operation numbers run across devices in one run: A gets 1 and B gets 2, and the global
    // LastOperationId ends at 2.
    EXPECT_EQ(LastOperationId, 2);
    // Saved, then emptied.
    EXPECT_EQ(a.RecordCount(), 0u);
    EXPECT_EQ(b.RecordCount(), 0u);
    EXPECT_EQ(LogLines().count("Time attendance has been emptied"), 2);

    // The device list file records each device's last operation, without its movements.
    TEnrollDevicesList stored;
    ASSERT_TRUE(ReadDevicesFile(stored));
    ASSERT_EQ(stored.Count(), 2);
    EXPECT_EQ(stored[0].EnrollOperation.OperId, 1);
    EXPECT_EQ(stored[0].EnrollOperation.OperTotalEnrolls, 10);
    EXPECT_EQ(stored[1].EnrollOperation.OperId, 2);
    EXPECT_EQ(stored[1].EnrollOperation.OperDate, devices[1].EnrollOperation.OperDate);
    // The devices file keeps the operation's header but not its movements.
    EXPECT_EQ(stored[1].EnrollOperation.Count(), 0u);

    EXPECT_EQ(FieldText(window(), "edtOperTotalEnrolls"), "0");
    SelectEntry(0);
    EXPECT_EQ(FieldText(window(), "edtOperTotalEnrolls"), "10");
    EXPECT_FALSE(FieldText(window(), "edtOperDate").isEmpty());
}

TEST_F(ImportWindowTest, NoOperationFileReplacesAnotherAndNoNumberRepeats)
{
    sim::TerminalSim& a = AddTerminal("A", Answering(6));
    Open();
    EXPECT_TRUE(Press("btnImport").isEmpty());
    // New punches, so the second run has records to save.
    for (int i = 0; i < 6; ++i)
        a.Punch(sim::GeneratedRecord(i));
    EXPECT_TRUE(Press("btnImport").isEmpty());

    const auto files = OperationFiles();
    ASSERT_EQ(files.size(), 2u);
    // The first run's id is 1 (see above), so a sum of 3 means the second file got 2 and did not
    // replace the first.
    EXPECT_EQ(ReadOperation(files[0]).OperId + ReadOperation(files[1]).OperId, 3);
}

TEST_F(ImportWindowTest, AFailingDeviceLeavesNothingSavedAndTheRunGoesOn)
{
    sim::TerminalSim& few = AddTerminal("Few", Answering(3));
    sim::TerminalSim& broken = AddTerminal("Broken", Answering(0));
    for (int day : {27, 28, 31, 1, 2, 3})
        broken.Punch(tarvik::test::Punch("5", {2026, day < 4 ? 3 : 2, day, 8, 0, 0})); // 31 February does not exist
    // The record that cannot be imported cannot be held either: a file stands where its folder goes.
    std::filesystem::create_directories(programFolder());
    // A plain file named Held in the program folder stops the held-records folder from being made.
    // The bad record cannot be set aside, so Broken fails entirely.
    tarvik::test::WriteFile(programFolder() / "Held", "");
    sim::TerminalSim& good = AddTerminal("Good", Answering(6));
    Open();

    EXPECT_TRUE(Press("btnImport").isEmpty());
    const auto files = OperationFiles();
    ASSERT_EQ(files.size(), 1u);
    // Only Good saves. Its file is numbered 1, so the failing devices took no operation number.
    EXPECT_THAT(QString::fromStdString(files[0].filename().string()), StartsWith("D3_"));
    EXPECT_EQ(ReadOperation(files[0]).OperId, 1);
    EXPECT_EQ(few.RecordCount(), 3u);
    EXPECT_EQ(broken.RecordCount(), 6u);
    EXPECT_EQ(good.RecordCount(), 0u);

    const QStringList lines = LogLines();
    EXPECT_TRUE(lines.contains("Records counts are less than 5 process will be ignored"));
    EXPECT_THAT(lines, ::testing::Contains(StartsWith("Error importing device : Broken / ")));
    EXPECT_EQ(lines.last(), "Disconnect_from : Good");
    // The failing devices keep their empty last operation in memory.
    EXPECT_EQ(devices[0].EnrollOperation.OperId, 0);
    EXPECT_EQ(devices[1].EnrollOperation.OperId, 0);

    TEnrollDevicesList stored;
    ASSERT_TRUE(ReadDevicesFile(stored));
    EXPECT_EQ(stored[2].EnrollOperation.OperId, 1);
    EXPECT_EQ(Title(), "...");
}

TEST_F(ImportWindowTest, ASaveThatFailsKeepsTheRecordsOnTheTerminalAndTheWindowIsRestored)
{
    sim::TerminalSim& a = AddTerminal("A", Answering(8));
    // The settings file, which takes the operation number, cannot be written.
    std::filesystem::create_directories(programFolder() / "Tarvik.ini");
    Open();

    EXPECT_TRUE(Press("btnImport").isEmpty());
    EXPECT_TRUE(OperationFiles().empty());
    EXPECT_EQ(a.RecordCount(), 8u);
    EXPECT_THAT(LogLines(), ::testing::Contains(StartsWith("The records could not be saved; the terminal keeps them: "
                                                           "Unable to write to ")));
    // The save failed before the devices file, so it was never written.
    EXPECT_FALSE(std::filesystem::exists(GetDevicesFilePath()));
    EXPECT_TRUE(Control<QWidget>("pnlDevicesList")->isEnabled());
    EXPECT_TRUE(Control<QWidget>("pnlToolBar")->isEnabled());
    EXPECT_EQ(Title(), "...");
}

TEST_F(ImportWindowTest, ADeviceListFileThatCannotBeWrittenIsAnErrorLineNamingTheFile)
{
    sim::TerminalSim& a = AddTerminal("A", Answering(6));
    sim::TerminalSim& b = AddTerminal("B", Answering(6));
    // A directory at the devices file's path makes every write of the list fail, while the
    // operation files still save.
    std::filesystem::create_directories(GetDevicesFilePath());
    Open();

    EXPECT_TRUE(Press("btnImport").isEmpty());
    // The records are safe in their operation files.
    EXPECT_EQ(OperationFiles().size(), 2u);
    EXPECT_EQ(a.RecordCount(), 0u);
    EXPECT_EQ(b.RecordCount(), 0u);
    const QString error = QStringLiteral("Error saving the devices list / Cannot create file \"") +
                          QString::fromStdString(GetDevicesFilePath()) + "\". ";
    // The list is written after each device's import, so the error shows once for each of the two
    // devices.
    EXPECT_EQ(LogLines().filter(error).size(), 2);
    EXPECT_EQ(Title(), "...");
}

} // namespace
} // namespace tarvik::test
