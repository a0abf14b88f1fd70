// The history of imports over what the import window itself wrote from simulated terminals.
#include <QLineEdit>
#include <QTableView>
#include <set>

#include "ImportWindowSupport.h"
#include "OperationsWindowShots.h"
#include "history/OperationList.h"
#include "ui/OperationsWindow.h"

namespace tarvik::test {
namespace {

// Two simulated terminals answering 40 and 25 records are imported through the import window; the
// test then works out from the written files themselves which records the employee search must
// find, so the expected count does not come from the window.
TEST_F(ImportWindowTest, TheHistoryListsWhatTheImportWroteAndFindsAnEmployeeInEveryOperation)
{
    AddTerminal("البوابة", Answering(40));
    AddTerminal("المستودع", Answering(25));
    Open();
    Press("btnImport");
    const auto files = OperationFiles();
    ASSERT_EQ(files.size(), 2u);
    // The employee of the first record, and every record of that employee in both files.
    const TEnrollOperation first = ReadOperation(files[0]);
    ASSERT_GT(first.Count(), 0u);
    // The first record's employee appears at least once, so the search below cannot pass on an
    // empty result.
    const int32_t empId = first[0].EmpId;
    // A multiset keeps duplicates: the same employee punching at the same moment on both terminals
    // counts twice, as the grid's row count is compared with its size.
    std::multiset<std::pair<double, int32_t>> expected;
    for (const auto& file : files) {
        const TEnrollOperation op = ReadOperation(file);
        for (const TEnrollMovement& move : op.Movements())
            if (move.EmpId == empId)
                expected.insert({move.MoveDate + move.MoveTime, op.DeviceID});
    }

    // The window gets a new, empty cache of its own over the folder the import wrote into.
    TfrmOperations window(outputFolder().string(), std::make_shared<TOperationCache>());
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    ASSERT_TRUE(WaitForReading(window));
    ASSERT_EQ(window.ShownOperations().size(), 2u);
    std::set<std::string> names;
    for (const TOperationSummary& op : window.ShownOperations()) {
        EXPECT_EQ(op.Error, "");
        names.insert(op.DeviceName);
    }
    EXPECT_EQ(names, (std::set<std::string>{"البوابة", "المستودع"}));
    // The two summaries' record counts add up to the 40 and 25 the terminals answered.
    EXPECT_EQ(window.ShownOperations()[0].Records + window.ShownOperations()[1].Records, 40 + 25);

    window.findChild<QLineEdit*>(QStringLiteral("edtSearch"))->setText(QString::number(empId));
    window.SearchEmployee();
    ASSERT_TRUE(WaitForReading(window));
    const QAbstractItemModel* records = window.findChild<QTableView*>(QStringLiteral("grdRecords"))->model();
    ASSERT_EQ(records->rowCount(), static_cast<int>(expected.size()));
    // Each row's first column holds the searched employee id.
    for (int row = 0; row < records->rowCount(); ++row)
        EXPECT_EQ(records->index(row, 0).data().toInt(), empId);
}

} // namespace
} // namespace tarvik::test
