// The history of imports: the list over a folder of several terminals' operation files (a damaged
// one marked, an unfinished one left out, one in UTF-8 with a byte-order mark), the chart's
// numbers, an operation's records, the search across operations, the held records and the export.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "../history/OperationFiles.h"
#include "LayoutCheck.h"
#include "OperationsWindowShots.h"
#include "ProgramFolderFixture.h"
#include "core/DayTime.h"
#include "env/HeldRecords.h"
#include "env/ProgramFolder.h"
#include "ui/OperationsWindow.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// Each test gets a program folder from ProgramFolderFixture, an Imported folder under its common
// part and one operation cache shared by every window the test opens.
class OperationsWindowTest : public ::testing::Test {
protected:
    OperationsWindowTest()
    {
        // Runs in the constructor body, after the members it depends on, which initialise first.
        GetProgramFolder(true);
        fs::create_directories(imported);
    }

    // Shows the window and waits for its reading to end, so tests start from a filled list; a
    // failed wait is recorded but the window is still returned.
    std::unique_ptr<TfrmOperations> Open()
    {
        auto window = std::make_unique<TfrmOperations>(imported, cache);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(WaitForReading(*window));
        return window;
    }
    template <class T> static T* Child(QWidget* window, const char* name)
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // Reads through the view's model, so it sees the order after the view is sorted.
    static QString Cell(QTableView* table, int row, int column)
    {
        return table->model()->index(row, column).data().toString();
    }

    test::ProgramFolderFixture folder;
    // Declared after folder, since members initialise in declaration order and this path reads
    // folder.common().
    const std::string imported = (folder.common() / "Imported").string();
    std::shared_ptr<TOperationCache> cache = std::make_shared<TOperationCache>();
    const int32_t today = static_cast<int32_t>(std::floor(Now()));
};

TEST_F(OperationsWindowTest, ListsTheFolderWithItsChartAndOpensSearchesAndExportsRecords)
{
    const auto day = [&](int back) { return static_cast<double>(today - back); };
    // Operation 7 holds records of two days, 5 and 4 days back, so the chart counts it on both.
    test::WriteOperationFile(imported, {1,
                                        "البوابة الرئيسية",
                                        7,
                                        day(4) + 0.5,
                                        {{1042, 0, day(5), 0.375}, {1042, 1, day(4), 0.70}, {17, 0, day(4), 0.40}}});
    const std::string hall = test::WriteOperationFile(
        imported, {3, "قاعة 東", 8, day(1) + 0.5, {{1042, 0, day(1), 0.354166666666667}, {55, 2, day(1), 0.5}}});
    test::WriteOperationFile(imported, {1, "البوابة الرئيسية", 9, day(0) + 0.5, {{1042, 4, day(0), 0.3}}});
    std::ofstream(fs::path(imported) / "D5_2024-05-01_10-00.edf") << "damaged";
    // A copy under a hidden, suffixed name, standing for an unfinished write, is left out: four
    // rows show, not five.
    fs::copy_file(hall, fs::path(imported) / ".D3_2024-05-09_10-00.edf.Xy12Ab");

    const auto window = Open();
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
    auto* operations = Child<QTableView>(window.get(), "grdOperations");
    // The damaged file first, then operations 9, 8 and 7, newest first.
    ASSERT_EQ(operations->model()->rowCount(), 4);
    EXPECT_TRUE(Cell(operations, 0, 0).startsWith(QStringLiteral("⚠"))) << Cell(operations, 0, 0).toStdString();
    EXPECT_EQ(Cell(operations, 0, 6), QStringLiteral("D5_2024-05-01_10-00.edf"));
    EXPECT_EQ(Cell(operations, 1, 1), QStringLiteral("9"));
    EXPECT_EQ(Cell(operations, 2, 0), QStringLiteral("3 - قاعة 東"));
    // Operation 7 has three records; its start column shows its earliest record, day 5 at 0.375 of
    // a day, which is 09:00.
    EXPECT_EQ(Cell(operations, 3, 3), QStringLiteral("3"));
    EXPECT_EQ(Cell(operations, 3, 4), QString::fromStdString(DayMonthYearText(day(5))) + QStringLiteral("  09:00"));

    // The chart: the operation over two days counted by its records.
    const TPunchesPerDay& punches = window->Punches();
    // Terminals 1 and 3; the damaged file adds no device.
    ASSERT_EQ(punches.Devices.size(), 2u);
    std::vector<int64_t> gate(30), hallDays(30);
    // Index 29 is today and 29 - n is n days back: operation 7 gives one record 5 days back and
    // two 4 days back, operation 9 one today.
    gate[29 - 5] = 1;
    gate[29 - 4] = 2;
    gate[29] = 1;
    hallDays[29 - 1] = 1 + 1;
    EXPECT_EQ(punches.Devices[0].PerDay, gate);
    EXPECT_EQ(punches.Devices[1].PerDay, hallDays);
    EXPECT_FALSE(Child<QLabel>(window.get(), "lblSilent")->isVisible());

    // Opening an operation: its records, in/out in Arabic, by date.
    window->OpenOperation(3);
    ASSERT_TRUE(WaitForReading(*window));
    auto* records = Child<QTableView>(window.get(), "grdRecords");
    EXPECT_EQ(Child<QTabWidget>(window.get(), "tabs")->currentWidget(), records);
    ASSERT_EQ(records->model()->rowCount(), 3);
    EXPECT_EQ(Cell(records, 0, 0), QStringLiteral("1042"));
    EXPECT_EQ(Cell(records, 0, 1), QStringLiteral("دخول"));
    // By date and time: 1042 at 09:00 on day 5, then 17 at 0.40 and 1042's state-1 record at 0.70,
    // both on day 4.
    EXPECT_EQ(Cell(records, 0, 3), QStringLiteral("09:00"));
    EXPECT_EQ(Cell(records, 2, 1), QStringLiteral("خروج"));
    records->sortByColumn(0, Qt::AscendingOrder);
    // Sorting by the first column puts employee 17 ahead of 1042.
    EXPECT_EQ(Cell(records, 0, 0), QStringLiteral("17"));

    // The search across the operations shown; the date range narrows it.
    Child<QLineEdit>(window.get(), "edtSearch")->setText(QStringLiteral("1042"));
    window->SearchEmployee();
    ASSERT_TRUE(WaitForReading(*window));
    // Employee 1042 has four records: two in operation 7, one in 8 and the state-4 one of today
    // last.
    ASSERT_EQ(records->model()->rowCount(), 4);
    EXPECT_EQ(Cell(records, 2, 1), QStringLiteral("دخول")); // the UTF-8 file's record, day 1
    EXPECT_EQ(Cell(records, 2, 4), QStringLiteral("3 - قاعة 東"));
    EXPECT_EQ(Cell(records, 3, 1), QStringLiteral("دخول إضافي"));
    const DateTimeParts from = DecodeDateTime(day(1));
    Child<QDateEdit>(window.get(), "dtFrom")->setDate(QDate(from.year, from.month, from.day));
    // Moving the start to day 1 back drops operation 7 from the list; the repeated search finds
    // only the records of days 1 and 0.
    EXPECT_EQ(operations->model()->rowCount(), 3); // the damaged file stays in sight
    window->SearchEmployee();
    ASSERT_TRUE(WaitForReading(*window));
    ASSERT_EQ(records->model()->rowCount(), 2);

    // The records shown, exported and read back as a spreadsheet would.
    const QString csvPath = QString::fromStdString((folder.common() / "records.csv").string());
    QString error;
    // The export writes the rows the records grid shows now.
    ASSERT_TRUE(window->ExportRecords(csvPath, error)) << error.toStdString();
    std::ifstream in(csvPath.toStdString(), std::ios::binary);
    const std::string csv{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The file opens with the UTF-8 byte-order mark, which is stripped before parsing.
    ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    const auto rows = test::ReadCsv(std::string_view(csv).substr(3));
    // A header row and the two records; 0.354166666666667 of a day is 510 minutes, the 08:30
    // expected.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{"3", "قاعة 東", "8", "1042", "0", "دخول", IsoDateText(day(1)), "08:30"}));
    EXPECT_EQ(rows[2][5], "دخول إضافي");
}

TEST_F(OperationsWindowTest, HeldRecordsOfTheDeviceOnATabOfTheirOwnAndASilentTerminalNamed)
{
    // Terminal 2's only operation is five days old and terminal 1's is today, so terminal 2 is the
    // one named as silent.
    test::WriteOperationFile(imported, {2, "المستودع", 3, today - 5 + 0.5, test::Punches(9, today - 5, 4)});
    test::WriteOperationFile(imported, {1, "البوابة", 4, today + 0.5, test::Punches(8, today, 2)});
    AppendHeldRecords(2, {{"employee number is not a number", {{"UserId", "A-17"}, {"State", "0"}}}});

    const auto window = Open();
    auto* tabs = Child<QTabWidget>(window.get(), "tabs");
    // With every device listed the held tab stays hidden.
    EXPECT_FALSE(tabs->isTabVisible(2));
    auto* silent = Child<QLabel>(window.get(), "lblSilent");
    EXPECT_TRUE(silent->isVisible());
    EXPECT_TRUE(silent->text().contains(QStringLiteral("2 - المستودع"))) << silent->text().toStdString();
    EXPECT_FALSE(silent->text().contains(QStringLiteral("البوابة")));

    auto* devices = Child<QComboBox>(window.get(), "cmbDevice");
    // Choosing terminal 2 narrows the list to its one operation and shows the held tab with its
    // one record.
    devices->setCurrentIndex(devices->findData(2));
    EXPECT_EQ(Child<QTableView>(window.get(), "grdOperations")->model()->rowCount(), 1);
    ASSERT_TRUE(tabs->isTabVisible(2));
    auto* held = Child<QTableWidget>(window.get(), "grdHeld");
    ASSERT_EQ(held->rowCount(), 1);
    EXPECT_EQ(held->item(0, 1)->text(), QStringLiteral("employee number is not a number"));
    // Column 2's header is the held record's field name, with its value in the cell below.
    EXPECT_EQ(held->horizontalHeaderItem(2)->text(), QStringLiteral("UserId"));
    EXPECT_TRUE(held->item(0, 2)->text().contains(QStringLiteral("A-17")));
}

TEST_F(OperationsWindowTest, TheListShowsBeforeTheChartIsCounted)
{
    // Imports that span two days: the chart reads their records, the list only their headers.
    for (int back = 20; back >= 1; --back) {
        // Each operation spans the day before its own, so the chart must read its records while
        // the list needs only the headers.
        auto moves = test::Punches(5, today - back - 1, 200);
        for (const TEnrollMovement& move : test::Punches(6, today - back, 200))
            moves.push_back(move);
        test::WriteOperationFile(imported, {1, "البوابة", back, today - back + 0.5, moves});
    }
    auto window = std::make_unique<TfrmOperations>(imported, cache);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // What the chart knew when the list was filled.
    std::optional<std::size_t> chartDevicesWhenListed;
    auto* operations = Child<QTableView>(window.get(), "grdOperations");
    // Records the chart's device count the first time rows reach the list; 0 means the list was
    // filled before the chart was counted.
    QObject::connect(operations->model(), &QAbstractItemModel::rowsInserted, window.get(), [&] {
        if (!chartDevicesWhenListed)
            chartDevicesWhenListed = window->Punches().Devices.size();
    });
    window->show();
    ASSERT_TRUE(WaitForReading(*window));
    EXPECT_EQ(operations->model()->rowCount(), 20);
    ASSERT_TRUE(chartDevicesWhenListed.has_value());
    EXPECT_EQ(*chartDevicesWhenListed, 0u);
    ASSERT_EQ(window->Punches().Devices.size(), 1u);
    // The oldest operation, 20 days back, reaches 21 days back, index 29 - 21.
    EXPECT_EQ(window->Punches().Devices[0].PerDay[29 - 21], 200);
    EXPECT_FALSE(Child<QWidget>(window.get(), "prgReading")->isVisible());
}

TEST_F(OperationsWindowTest, StaysResponsiveWhileAFolderIsReadAndClosesMidway)
{
    // Forty files over device ids 0 to 3 and up to 30 days back, with growing record counts, give
    // the reading enough work to be caught midway.
    for (int i = 0; i < 40; ++i)
        test::WriteOperationFile(imported,
                                 {i % 4, "جهاز", i, today - i % 30 + 0.5, test::Punches(i, today - i % 30, 300)});
    auto window = std::make_unique<TfrmOperations>(imported, cache);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    // The window answers at once: the reading is under way on its own thread.
    EXPECT_TRUE(window->isReading());
    EXPECT_TRUE(Child<QWidget>(window.get(), "prgReading")->isVisible());
    window.reset(); // waits for the reading to stop, never for the whole folder
    // A second window reads the same folder through the cache.
    const auto again = Open();
    // Open waits for the whole folder, so all 40 operations show.
    EXPECT_EQ(again->ShownOperations().size(), 40u);
    EXPECT_FALSE(Child<QWidget>(again.get(), "prgReading")->isVisible());
    // LayoutProblems is computed again only to print what it found.
    EXPECT_TRUE(test::LayoutProblems(again.get()).isEmpty())
        << test::LayoutProblems(again.get()).join(QChar(10)).toStdString();
}

} // namespace
} // namespace tarvik
