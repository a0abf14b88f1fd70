#pragma once
// TfrmOperations: "سجل عمليات الإستيراد", the history of imports. It lists the operation files of
// the folder of imported data, newest first, with a chart of the punches per day of the last 30
// days above the list (a terminal that stopped sending is named over it); filters by device and
// by date range; opens an operation's records, finds an employee's records across the operations
// shown, shows a device's held records on a tab of their own, and exports the records shown as CSV.
//
// Files are read off the window's thread (TBackgroundTask) with a progress line; only each file's
// header is read for the list, which shows before the chart's counting (the records of operations
// that span days) ends; what was read is kept in a cache that outlives the window.

#include <QDate>
#include <memory>
#include <string>
#include <vector>

#include "history/DailyPunches.h"
#include "history/OperationList.h"
#include "ui/BackgroundTask.h"
#include "ui/RecordsModel.h"
#include "ui/STForm.h"

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace tarvik {

class TSTButton;
class TSTPanel;

class TfrmOperations : public TSTForm {
    Q_OBJECT

public:
    TfrmOperations(std::string folder, std::shared_ptr<TOperationCache> cache, QWidget* parent = nullptr);
    ~TfrmOperations() override;

    // Files are being read, for the list, the chart or the records.
    bool isReading() const;
    // The operations the list shows (after the filters), in its order.
    const std::vector<TOperationSummary>& ShownOperations() const { return FShown; }
    const TPunchesPerDay& Punches() const { return FPunches; }
    // Opens the records of the list's row `row`.
    void OpenOperation(int row);
    // Finds the records of the employee number typed in the search box in the operations shown.
    void SearchEmployee();
    // The records shown as CSV in `path`; false, with the reason, when it cannot be written.
    bool ExportRecords(const QString& path, QString& error);

private:
    void BuildControls();
    // Starts a reading on `task` with the progress line shown.
    void Run(TBackgroundTask& task, TBackgroundTask::TWork work);
    void StartListing();
    void Listed(std::vector<TOperationSummary> operations);
    // Counts the punches per day of the operations listed, off the window's thread.
    void StartCounting(int32_t today);
    void Counted(TPunchesPerDay punches);
    void ApplyFilters();
    void ShowHeldRecords(int32_t deviceId);
    void ShowRecords(std::vector<TRecordsModel::TRow> rows, const QString& what);
    void btnExportClick();
    // The date range's bounds as day counts, or none.
    bool InRange(double from, double to) const;

    std::string FFolder;
    std::shared_ptr<TOperationCache> FCache;
    std::vector<TOperationSummary> FOperations;
    std::vector<TOperationSummary> FShown;
    TPunchesPerDay FPunches;

    TBackgroundTask* FTask;
    // The chart's counting, beside the list's work, so that the list can be used meanwhile.
    TBackgroundTask* FChartTask;
    TSTPanel* pnlToolBar;
    QComboBox* cmbDevice;
    QDateEdit* dtFrom;
    QDateEdit* dtTo;
    QLineEdit* edtSearch;
    TSTButton* btnSearch;
    TSTButton* btnExport;
    QLabel* lblSilent;
    QChartView* chvPunches;
    QTabWidget* tabs;
    QTableView* grdOperations;
    QStandardItemModel* FOperationsModel;
    QTableView* grdRecords;
    TRecordsModel* FRecords;
    QTableWidget* grdHeld;
    QLabel* lblProgress;
    QProgressBar* prgReading;
};

} // namespace tarvik
