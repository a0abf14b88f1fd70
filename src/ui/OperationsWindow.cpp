/*
 * Builds and runs the import history window: a filter bar, a chart of punches per day, three tabs
 * (operations, records, held records) and a status line with a progress bar. The constructor
 * starts the listing on FTask; the continuation its work returns calls Listed, which fills the
 * device box and the table, and then starts the chart's count on FChartTask, so the list can be
 * used while the count goes on. The filters rebuild FShown from FOperations and the table model
 * from FShown. Opening an operation, searching for an employee and reading held records fill the
 * other two tabs, and export writes the records tab's rows.
 */
#include "ui/OperationsWindow.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <map>
#include <sstream>

#include "core/DayTime.h"
#include "env/HeldRecords.h"
#include "history/RecordsCsv.h"
#include "sys/DurableFile.h"
#include "sys/SystemError.h"
#include "ui/BackgroundTask.h"
#include "ui/ProgramStyle.h"
#include "ui/PunchesChart.h"
#include "ui/STButton.h"
#include "ui/STPanel.h"

namespace tarvik {

namespace {

constexpr QSize kClientSize{900, 640};
constexpr int kToolBarHeight = 41;
constexpr int kChartHeight = 230;

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// A zero date gives an empty cell rather than a formatted day, so a blank time is paired with it.
QString DateTimeText(double date, double time)
{
    return date == 0 ? QString() : Text(DayMonthYearText(date) + "  " + HourMinuteText(time));
}

// Text as the terminal or the system wrote it, kept left to right inside the right-to-left table.
QString LeftToRight(const std::string& text)
{
    // U+2066 and U+2069 are the Unicode left-to-right isolate and its closing mark. They keep the
    // digits, colons and dashes of raw text from being reordered by the right-to-left layout
    // around them.
    return QChar(0x2066) + Text(text) + QChar(0x2069);
}

QDateEdit* DateBound(const QString& objectName, QWidget* parent)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(objectName);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The lowest date stands for no bound.
    edit->setMinimumDate(QDate(2000, 1, 1));
    edit->setSpecialValueText(QStringLiteral("بلا حد"));
    // Starting at the minimum means a new window filters by no date at all.
    edit->setDate(edit->minimumDate());
    return edit;
}

// NaN for the no-bound date. Every comparison with NaN is false, so callers write their tests as
// !(x < low) and !(x > high), and both then pass. With no bounds set, any date is kept.
double DayCount(const QDateEdit* edit)
{
    return edit->date() == edit->minimumDate()
               ? std::nan("")
               : EncodeDate(edit->date().year(), edit->date().month(), edit->date().day());
}

// A read-only grid that selects whole rows, one at a time, and sorts when a header is clicked.
QTableView* Table(const QString& objectName, QWidget* parent)
{
    auto* table = new QTableView(parent);
    table->setObjectName(objectName);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSortingEnabled(true);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setAlternatingRowColors(true);
    return table;
}

} // namespace

TfrmOperations::TfrmOperations(std::string folder, std::shared_ptr<TOperationCache> cache, QWidget* parent)
    : TSTForm(QStringLiteral("frmOperations"), TFrame::Framed, parent), FFolder(std::move(folder)),
      FCache(std::move(cache)), FTask(new TBackgroundTask(this)), FChartTask(new TBackgroundTask(this))
{
    // The controls must exist before the tasks' signals and StartListing touch prgReading and
    // lblProgress.
    BuildControls();
    for (TBackgroundTask* task : {FTask, FChartTask}) {
        // Both tasks drive the one progress bar, so the bar shows whichever task reported last.
        connect(task, &TBackgroundTask::progress, this, [this](qulonglong done, qulonglong total) {
            prgReading->setMaximum(static_cast<int>(total));
            prgReading->setValue(static_cast<int>(done));
        });
        // The bar is shared, so it hides only when neither task is still running.
        connect(task, &TBackgroundTask::finished, this, [this] { prgReading->setVisible(isReading()); });
    }
    StartListing();
}

TfrmOperations::~TfrmOperations() = default;

void TfrmOperations::BuildControls()
{
    setWindowTitle(QStringLiteral("Tarvik"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    resize(kClientSize);
    setMinimumSize(700, 520);

    pnlToolBar = new TSTPanel(QStringLiteral("pnlToolBar"), TSTPanel::TRole::Toolbar, this);
    pnlToolBar->setCaption(QStringLiteral("سجل عمليات الإستيراد"));
    pnlToolBar->setFont(ProgramFontPixels(TFontFace::Arial, 17, true));
    pnlToolBar->setFixedHeight(kToolBarHeight);

    auto* pnlFilters = new TSTPanel(QStringLiteral("pnlFilters"), TSTPanel::TRole::Body, this);
    cmbDevice = new QComboBox(pnlFilters);
    cmbDevice->setObjectName(QStringLiteral("cmbDevice"));
    cmbDevice->setMinimumWidth(160);
    dtFrom = DateBound(QStringLiteral("dtFrom"), pnlFilters);
    dtTo = DateBound(QStringLiteral("dtTo"), pnlFilters);
    edtSearch = new QLineEdit(pnlFilters);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(QStringLiteral("رقم الموظف"));
    edtSearch->setValidator(new QIntValidator(0, INT32_MAX, edtSearch));
    edtSearch->setMaximumWidth(120);
    btnSearch = new TSTButton(QStringLiteral("btnSearch"), QStringLiteral("بحث"), QString(), pnlFilters);
    btnExport = new TSTButton(QStringLiteral("btnExport"), QStringLiteral("تصدير"), QStringLiteral("save"), pnlFilters);
    auto* filters = new QHBoxLayout(pnlFilters);
    filters->setContentsMargins(8, 6, 8, 6);
    const auto caption = [pnlFilters](const QString& text) {
        auto* label = new QLabel(text, pnlFilters);
        return label;
    };
    filters->addWidget(caption(QStringLiteral("الجهاز")));
    filters->addWidget(cmbDevice);
    filters->addSpacing(8);
    filters->addWidget(caption(QStringLiteral("من")));
    filters->addWidget(dtFrom);
    filters->addWidget(caption(QStringLiteral("إلى")));
    filters->addWidget(dtTo);
    filters->addStretch();
    filters->addWidget(edtSearch);
    filters->addWidget(btnSearch);
    filters->addWidget(btnExport);

    lblSilent = new QLabel(this);
    lblSilent->setObjectName(QStringLiteral("lblSilent"));
    lblSilent->setStyleSheet(QStringLiteral("color: #c62828; font-weight: bold; padding: 0 8px;"));
    lblSilent->setWordWrap(true);
    lblSilent->hide();
    chvPunches = new QChartView(this);
    chvPunches->setObjectName(QStringLiteral("chvPunches"));
    chvPunches->setRenderHint(QPainter::Antialiasing);
    chvPunches->setFixedHeight(kChartHeight);
    // Days run from the left, as on a calendar's line.
    chvPunches->setLayoutDirection(Qt::LeftToRight);
    // The view comes with a chart of its own, which it gives up without deleting.
    QChart* initial = chvPunches->chart();
    chvPunches->setChart(NewPunchesChart({}));
    delete initial;

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    grdOperations = Table(QStringLiteral("grdOperations"), tabs);
    FOperationsModel = new QStandardItemModel(0, 7, this);
    FOperationsModel->setHorizontalHeaderLabels({QStringLiteral("الجهاز"), QStringLiteral("رقم العملية"),
                                                 QStringLiteral("تاريخ العملية"), QStringLiteral("عدد الحركات"),
                                                 QStringLiteral("الحركة الأولى"), QStringLiteral("الحركة الأخيرة"),
                                                 QStringLiteral("الملف")});
    // Sorting uses the key stored under Qt::UserRole rather than the shown text, so numbers sort
    // by value and dates by their day count plus time.
    FOperationsModel->setSortRole(Qt::UserRole);
    grdOperations->setModel(FOperationsModel);
    grdRecords = Table(QStringLiteral("grdRecords"), tabs);
    FRecords = new TRecordsModel(this);
    grdRecords->setModel(FRecords);
    grdHeld = new QTableWidget(tabs);
    grdHeld->setObjectName(QStringLiteral("grdHeld"));
    grdHeld->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdHeld->verticalHeader()->hide();
    grdHeld->horizontalHeader()->setStretchLastSection(true);
    tabs->addTab(grdOperations, QStringLiteral("العمليات"));
    tabs->addTab(grdRecords, QStringLiteral("الحركات"));
    tabs->addTab(grdHeld, QStringLiteral("الحركات المحجوزة"));
    // The held tab stays hidden until ShowHeldRecords finds lines for a device.
    tabs->setTabVisible(2, false);

    auto* pnlStatus = new TSTPanel(QStringLiteral("pnlStatus"), TSTPanel::TRole::Body, this);
    lblProgress = new QLabel(pnlStatus);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    prgReading = new QProgressBar(pnlStatus);
    prgReading->setObjectName(QStringLiteral("prgReading"));
    prgReading->setMaximumWidth(220);
    prgReading->setTextVisible(false);
    auto* status = new QHBoxLayout(pnlStatus);
    status->setContentsMargins(8, 2, 8, 4);
    status->addWidget(lblProgress, 1);
    status->addWidget(prgReading);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(pnlToolBar);
    layout->addWidget(pnlFilters);
    layout->addWidget(lblSilent);
    layout->addWidget(chvPunches);
    layout->addWidget(tabs, 1);
    layout->addWidget(pnlStatus);

    // Listed blocks this signal while it refills the box, so a new list is filtered once, not once
    // per item.
    connect(cmbDevice, &QComboBox::currentIndexChanged, this, &TfrmOperations::ApplyFilters);
    connect(dtFrom, &QDateEdit::dateChanged, this, &TfrmOperations::ApplyFilters);
    connect(dtTo, &QDateEdit::dateChanged, this, &TfrmOperations::ApplyFilters);
    // Sorting a QStandardItemModel through the view reorders the model's own rows, so the view row
    // passed here is also the model row.
    connect(grdOperations, &QTableView::activated, this,
            [this](const QModelIndex& index) { OpenOperation(index.row()); });
    connect(btnSearch, &QPushButton::clicked, this, &TfrmOperations::SearchEmployee);
    connect(edtSearch, &QLineEdit::returnPressed, this, &TfrmOperations::SearchEmployee);
    connect(btnExport, &QPushButton::clicked, this, &TfrmOperations::btnExportClick);
}

void TfrmOperations::Run(TBackgroundTask& task, TBackgroundTask::TWork work)
{
    // A 0..0 range shows a busy bar until the first progress report sets a real maximum.
    prgReading->setRange(0, 0);
    prgReading->show();
    task.Start(std::move(work));
}

bool TfrmOperations::isReading() const
{
    return FTask->isRunning() || FChartTask->isRunning();
}

void TfrmOperations::StartListing()
{
    lblProgress->setText(QStringLiteral("قراءة ملفات العمليات..."));
    // The whole day of the moment listing starts. It is captured here so the chart counts back
    // from that day even if midnight passes during the listing.
    const auto today = static_cast<int32_t>(std::floor(Now()));
    // Folder and cache are captured by value, so the work reads no window member off the window's
    // thread, and the shared cache outlives the window if needed. StartCounting runs only after
    // Listed has set FOperations, because it copies that list.
    Run(*FTask, [folder = FFolder, cache = FCache, today, this](const TBackgroundTask::TProgress& progress) {
        auto operations = ListOperations(folder, *cache, progress);
        return std::function<void()>([this, operations = std::move(operations), today]() mutable {
            Listed(std::move(operations));
            StartCounting(today);
        });
    });
}

void TfrmOperations::StartCounting(int32_t today)
{
    // The worker gets its own copy of FOperations, so later filtering or a new listing cannot
    // change the list it counts.
    Run(*FChartTask, [folder = FFolder, cache = FCache, operations = FOperations, today,
                      this](const TBackgroundTask::TProgress& progress) mutable {
        TPunchesPerDay punches = CountPunchesPerDay(folder, operations, *cache, today, kRecentDays, progress);
        return std::function<void()>([this, punches = std::move(punches)]() mutable { Counted(std::move(punches)); });
    });
}

void TfrmOperations::Listed(std::vector<TOperationSummary> operations)
{
    FOperations = std::move(operations);
    std::map<int32_t, std::string> devices;
    // The walk goes from the back, so when one device appears in several operations, the name from
    // the operation nearest the front is kept. Damaged files are skipped, and the map sorts the
    // devices by id.
    for (auto it = FOperations.rbegin(); it != FOperations.rend(); ++it)
        if (it->Error.empty())
            devices[it->DeviceId] = it->DeviceName;
    {
        const QSignalBlocker block(cmbDevice);
        cmbDevice->clear();
        // The invalid QVariant is what ApplyFilters reads as all devices.
        cmbDevice->addItem(QStringLiteral("كل الأجهزة"), QVariant());
        for (const auto& [id, name] : devices)
            cmbDevice->addItem(QStringLiteral("%1 - %2").arg(id).arg(Text(name)), id);
    }
    ApplyFilters();
    lblProgress->setText(QStringLiteral("عدد العمليات: %1").arg(FOperations.size()));
}

void TfrmOperations::Counted(TPunchesPerDay punches)
{
    FPunches = std::move(punches);
    // As in BuildControls, the view gives up its old chart without deleting it, so it is deleted
    // here after the swap.
    QChart* old = chvPunches->chart();
    chvPunches->setChart(NewPunchesChart(FPunches));
    delete old;
    const QString silent = SilentDevicesText(SilentDevices(FPunches));
    lblSilent->setText(silent);
    // The warning line takes space only when some device is named.
    lblSilent->setVisible(!silent.isEmpty());
}

// The test is whether the whole days from..to overlap the range low..high. For example, with
// from=100.3, to=102.7 and low=103: floor(to)=102 is below 103, so the operation is left out. A
// NaN bound fails its comparison and excludes nothing.
bool TfrmOperations::InRange(double from, double to) const
{
    const double low = DayCount(dtFrom);
    const double high = DayCount(dtTo);
    return !(std::floor(to) < low) && !(std::floor(from) > high);
}

void TfrmOperations::ApplyFilters()
{
    const QVariant device = cmbDevice->currentData();
    FShown.clear();
    for (const TOperationSummary& op : FOperations) {
        // Damaged files pass every filter, so they stay visible whatever is selected.
        const bool damaged = !op.Error.empty();
        if (!damaged && device.isValid() && op.DeviceId != device.toInt())
            continue;
        // With no last move, the operation's own date closes its span.
        if (!damaged && !InRange(op.FirstMoveDate, op.LastMoveDate != 0 ? op.LastMoveDate : op.OperDate))
            continue;
        FShown.push_back(op);
    }
    // Sorting is switched off so the rows keep FShown's order while they are filled. Setting the
    // count to 0 first discards the old items.
    grdOperations->setSortingEnabled(false);
    FOperationsModel->setRowCount(0);
    FOperationsModel->setRowCount(static_cast<int>(FShown.size()));
    for (std::size_t i = 0; i < FShown.size(); ++i) {
        const TOperationSummary& op = FShown[i];
        const int row = static_cast<int>(i);
        const auto set = [&](int column, const QString& text, const QVariant& key) {
            auto* item = new QStandardItem(text);
            item->setData(key, Qt::UserRole);
            // Every item also carries its index in FShown, so a row still maps back to its
            // operation after the user sorts the table.
            item->setData(static_cast<qulonglong>(i), Qt::UserRole + 1);
            FOperationsModel->setItem(row, column, item);
            return item;
        };
        if (!op.Error.empty()) {
            // A damaged file fills only the message column and the file column. Its empty sort key
            // places it among the empty keys.
            auto* item = set(0, QStringLiteral("⚠ ملف تالف: ") + Text(op.Error), QString());
            item->setForeground(QColor(198, 40, 40));
            item->setToolTip(Text(op.Error));
            set(6, Text(op.FileName), Text(op.FileName));
            continue;
        }
        set(0, QStringLiteral("%1 - %2").arg(op.DeviceId).arg(Text(op.DeviceName)), op.DeviceId);
        set(1, QString::number(op.OperId), op.OperId);
        set(2, DateTimeText(op.OperDate, op.OperTime), op.OperDate + op.OperTime);
        set(3, QString::number(op.Records), op.Records);
        set(4, DateTimeText(op.FirstMoveDate, op.FirstMoveTime), op.FirstMoveDate + op.FirstMoveTime);
        set(5, DateTimeText(op.LastMoveDate, op.LastMoveTime), op.LastMoveDate + op.LastMoveTime);
        set(6, Text(op.FileName), Text(op.FileName));
    }
    grdOperations->resizeColumnsToContents();
    // Held records are reread only when a single device is chosen. Choosing all devices leaves the
    // held tab as it was.
    if (device.isValid())
        ShowHeldRecords(device.toInt());
}

void TfrmOperations::OpenOperation(int row)
{
    // Column 6 is set for every row, damaged ones too, so a null item means only that the row does
    // not exist. Only one read runs on FTask at a time; a request made meanwhile is dropped
    // without notice.
    const QStandardItem* item = FOperationsModel->item(row, 6);
    // The chart's counting may go on meanwhile.
    if (!item || FTask->isRunning())
        return;
    const TOperationSummary& op = FShown[item->data(Qt::UserRole + 1).toULongLong()];
    if (!op.Error.empty())
        return;
    const std::string path = OperationFilePath(FFolder, op);
    lblProgress->setText(QStringLiteral("قراءة الملف %1...").arg(Text(op.FileName)));
    // The id is copied now because a refilter before the result arrives would replace FShown and
    // leave op dangling.
    const int32_t deviceId = op.DeviceId;
    Run(*FTask, [this, path, deviceId](const TBackgroundTask::TProgress&) {
        // Every row shares this one file's data through the shared_ptr, which keeps the data alive
        // as long as the model holds rows.
        auto records = std::make_shared<TOperationRecords>();
        const std::string error = ReadOperationRecords(path, *records);
        return std::function<void()>([this, records, error, deviceId] {
            if (!error.empty()) {
                lblProgress->setText(
                    QStringLiteral("تعذرت قراءة الملف %1: %2").arg(Text(records->FileName), Text(error)));
                return;
            }
            std::vector<TRecordsModel::TRow> rows;
            // One row per move, in the file's order; ShowRecords sorts them afterwards.
            for (std::size_t i = 0; i < records->Moves.size(); ++i)
                rows.push_back({records, i});
            ShowRecords(std::move(rows), QStringLiteral("حركات العملية %1").arg(records->OperId));
            ShowHeldRecords(deviceId);
        });
    });
}

void TfrmOperations::SearchEmployee()
{
    // The validator admits only digits from 0 to INT32_MAX, so non-empty text converts to an id.
    if (FTask->isRunning() || edtSearch->text().isEmpty())
        return;
    const int32_t empId = edtSearch->text().toInt();
    std::vector<std::string> paths;
    // Only the operations shown are searched, so the device and date filters narrow the search
    // too. Damaged files are left out.
    for (const TOperationSummary& op : FShown)
        if (op.Error.empty())
            paths.push_back(OperationFilePath(FFolder, op));
    // The bounds are read here on the window's thread, because the work must not touch the date
    // edits.
    const double low = DayCount(dtFrom);
    const double high = DayCount(dtTo);
    lblProgress->setText(QStringLiteral("البحث عن الموظف %1...").arg(empId));
    Run(*FTask, [this, paths, empId, low, high](const TBackgroundTask::TProgress& progress) {
        std::vector<TRecordsModel::TRow> rows;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // A false return from progress ends the loop early, keeping the rows found so far.
            if (!progress(i, paths.size()))
                break;
            auto records = std::make_shared<TOperationRecords>();
            // A file that cannot be read is skipped without a message, and the search goes on.
            if (!ReadOperationRecords(paths[i], *records).empty())
                continue;
            for (std::size_t m = 0; m < records->Moves.size(); ++m) {
                const TEnrollMovement& move = records->Moves[m];
                // As in InRange, a NaN bound makes its comparison false, so that bound admits
                // every move.
                if (move.EmpId == empId && !(move.MoveDate < low) && !(move.MoveDate > high))
                    rows.push_back({records, m});
            }
        }
        // Reports completion, including after an early stop.
        progress(paths.size(), paths.size());
        return std::function<void()>([this, rows = std::move(rows), empId]() mutable {
            ShowRecords(std::move(rows), QStringLiteral("حركات الموظف %1").arg(empId));
        });
    });
}

void TfrmOperations::ShowRecords(std::vector<TRecordsModel::TRow> rows, const QString& what)
{
    const std::size_t count = rows.size();
    FRecords->SetRows(std::move(rows));
    // The rows are sorted by the model's third column, ascending, whatever the order they were
    // added in.
    grdRecords->sortByColumn(2, Qt::AscendingOrder);
    grdRecords->resizeColumnsToContents();
    // The tab's title names what was shown and how many rows, for example "… (12)".
    tabs->setTabText(1, QStringLiteral("%1 (%2)").arg(what).arg(count));
    tabs->setCurrentIndex(1);
    lblProgress->setText(QStringLiteral("%1: %2 حركة").arg(what).arg(count));
}

// When reading fails, the reason goes to the status line, and held stays empty, so the grid is
// cleared and the tab hidden.
void TfrmOperations::ShowHeldRecords(int32_t deviceId)
{
    std::vector<THeldLine> held;
    try {
        held = ReadHeldRecords(deviceId);
    } catch (const sys::ESystemError& error) {
        lblProgress->setText(QStringLiteral("تعذرت قراءة الحركات المحجوزة: ") + Text(error.Reason()));
    }
    // Columns: when, why, then one per raw field name in the order first met.
    QStringList columns{QStringLiteral("الوقت"), QStringLiteral("السبب")};
    // For example, one line with fields {id, state} and a next line with {id, verify} give the
    // columns time, reason, id, state, verify. The second line's state cell is then left empty.
    for (const THeldLine& line : held)
        for (const auto& field : line.Record.Fields)
            if (!columns.contains(Text(field.first)))
                columns << Text(field.first);
    // clear() drops the old items and header labels before the new shape is set.
    grdHeld->clear();
    grdHeld->setColumnCount(static_cast<int>(columns.size()));
    grdHeld->setHorizontalHeaderLabels(columns);
    grdHeld->setRowCount(static_cast<int>(held.size()));
    for (int row = 0; row < static_cast<int>(held.size()); ++row) {
        const THeldLine& line = held[static_cast<std::size_t>(row)];
        grdHeld->setItem(row, 0, new QTableWidgetItem(LeftToRight(line.When)));
        grdHeld->setItem(row, 1, new QTableWidgetItem(Text(line.Record.Reason)));
        for (const auto& [name, value] : line.Record.Fields)
            grdHeld->setItem(row, static_cast<int>(columns.indexOf(Text(name))),
                             new QTableWidgetItem(LeftToRight(value)));
    }
    grdHeld->resizeColumnsToContents();
    tabs->setTabText(2, QStringLiteral("الحركات المحجوزة للجهاز %1 (%2)").arg(deviceId).arg(held.size()));
    tabs->setTabVisible(2, !held.empty());
}

// The whole CSV is built in memory and handed to WriteDurably in one call. A failure reported as
// ESystemError returns false with its reason in error.
bool TfrmOperations::ExportRecords(const QString& path, QString& error)
{
    std::ostringstream out;
    TRecordsCsv csv(out);
    // In the order shown.
    for (const TRecordsModel::TRow& row : FRecords->Rows())
        csv.Add(*row.operation, row.operation->Moves[row.move]);
    try {
        sys::WriteDurably(path.toStdString(), out.str(), sys::kSharedFile);
    } catch (const sys::ESystemError& failure) {
        error = Text(failure.Reason());
        return false;
    }
    return true;
}

void TfrmOperations::btnExportClick()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("تصدير الحركات"),
                                                      QStringLiteral("records.csv"), QStringLiteral("CSV (*.csv)"));
    // An empty path means the save dialog was cancelled, so nothing is written.
    if (path.isEmpty())
        return;
    QString error;
    // The count is read from the model after the export, which holds the same rows that were
    // written.
    lblProgress->setText(ExportRecords(path, error)
                             ? QStringLiteral("صدرت %1 حركة إلى %2").arg(FRecords->Rows().size()).arg(path)
                             : QStringLiteral("تعذر التصدير إلى %1: %2").arg(path, error));
}

} // namespace tarvik
