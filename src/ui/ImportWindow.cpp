/*
 * Runs the import window: it fills a checklist with the active devices, starts connection checks
 * and imports on a TImportRun, and handles that run's signals on the window's thread. An import
 * first passes the output-folder and run-lock checks, then a connection check whose callback, kept
 * in FAfterCheck, starts the import only when every checked device answered. While a job runs,
 * LockWhileRunning disables the device side and the tool bar, so the checked entries, which
 * results match by position, cannot change. Log lines enter the model at once but are published in
 * groups by a single-shot timer, and a close asked for during a run waits for the run's end.
 */
#include "ui/ImportWindow.h"

#include <QListView>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>

#include "core/EnrollDevicesList.h"
#include "device/DeviceConnection.h"
#include "env/LocaleTime.h"
#include "env/Settings.h"
#include "import/ImportRunGuard.h"
#include "import/ImportSaving.h"
#include "ui/DevicesWindow.h"
#include "ui/ImportLogModel.h"
#include "ui/ImportRun.h"
#include "ui/PlainMessage.h"
#include "ui/STButton.h"
#include "ui/STEdit.h"
#include "ui/STPanel.h"
#include "ui/SettingsWindow.h"
#include "ui/WindowApplication.h"

namespace tarvik {

// OpenImportWindow sets it; done and the destructor clear it, whichever runs first, so it does not
// outlive the window.
TfrmImportData* ActiveImportWindow = nullptr;

namespace {

// Each entry stores its device's address under this role, and DeviceOf casts it back;
// STButton2Click refills the entries after the devices window, which may change the list.
constexpr int kDeviceRole = Qt::UserRole;
// How long new log lines wait to be shown with those that follow them: quick to the eye, and
// few enough relayouts of the log for a run of a million lines.
constexpr int kLogFollowMs = 40;

const QString kNoDeviceChosen = QStringLiteral("لم يتم إختيار أي جهاز");
const QString kNoDeviceDefined =
    QStringLiteral("لم يتم تعريف أي جهاز بعد. الرجاء تعريف الأجهزة أولا من شاشة تعريف الأجهزة");
const QString kNotConnected = QStringLiteral("الأجهزة التالية غير متصلة :");
const QString kNoOutputFolder = QStringLiteral("الرجاء تحديد مسار حفظ البيانات المستوردة من الإعدادات");

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// A date and its time in `format`, or nothing when the date is 0 (whatever the time).
QString DateAndTime(const char* format, double date, double time)
{
    // Example: an operation date of 0 with any time gives an empty field, so a device never
    // imported shows blanks instead of a day-zero date.
    return date == 0 ? QString() : Text(FormatDateTimeAs(format, date + time));
}

void ShowImportUnderWay(QWidget* parent)
{
    ShowPlainMessage(QString::fromUtf8(kImportUnderWayMessage), parent);
}

} // namespace

TfrmImportData::TfrmImportData(TEnrollDevicesList& Devices, QWidget* parent)
    : TSTForm(QStringLiteral("frmImportData"), TFrame::Framed, parent), FDevices(Devices),
      FRun(new TImportRun(ProgramImportSaving(Devices), this)), FLog(new TImportLogModel(this)),
      FLogFollow(new QTimer(this))
{
    FLogFollow->setSingleShot(true);
    FLogFollow->setInterval(kLogFollowMs);
    connect(FLogFollow, &QTimer::timeout, this, &TfrmImportData::ShowNewLogLines);
    BuildControls();

    connect(chbDevices, &QListWidget::itemClicked, this, &TfrmImportData::chbDevicesClick);
    connect(chbDevices, &QListWidget::currentRowChanged, this, &TfrmImportData::chbDevicesClick);
    connect(btnCheckConnecting, &QPushButton::clicked, this, &TfrmImportData::btnCheckConnectingClick);
    connect(btnImport, &QPushButton::clicked, this, &TfrmImportData::btnImportClick);
    connect(STButton1, &QPushButton::clicked, this, &TfrmImportData::STButton1Click);
    connect(STButton2, &QPushButton::clicked, this, &TfrmImportData::STButton2Click);

    connect(FRun, &TImportRun::connectionChecked, this, &TfrmImportData::ConnectionChecked);
    connect(FRun, &TImportRun::importStarted, this, &TfrmImportData::ImportStarted);
    connect(FRun, &TImportRun::logLines, this, &TfrmImportData::RefreshImportLog);
    connect(FRun, &TImportRun::progress, this, &TfrmImportData::ShowImportProgress);
    connect(FRun, &TImportRun::importFinished, this, &TfrmImportData::ImportFinished);
    connect(FRun, &TImportRun::importRefused, this, &TfrmImportData::ImportRefused);

    FillDevicesCheckList();
}

TfrmImportData::~TfrmImportData()
{
    if (ActiveImportWindow == this)
        ActiveImportWindow = nullptr;
}

void TfrmImportData::FillDevicesCheckList()
{
    chbDevices->clear();
    for (int i = 0; i < FDevices.Count(); ++i) {
        TEnrollDevice& device = FDevices[i];
        // An inactive device gets no entry, so it is neither checked nor imported from this
        // window.
        if (!device.DeviceActive)
            continue;
        auto* item = new QListWidgetItem(Text(device.DeviceName), chbDevices);
        item->setData(kDeviceRole, QVariant::fromValue(static_cast<void*>(&device)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

void TfrmImportData::ShowLastOperation(const TEnrollDevice& device)
{
    const TEnrollOperation& op = device.EnrollOperation;
    edtOperDate->setText(DateAndTime("%A %d/%m/%y  %H:%M", op.OperDate, op.OperTime));
    edtOperTotalEnrolls->setText(QString::number(op.OperTotalEnrolls));
    edtOperFirstMoveDate->setText(DateAndTime("%A %d/%m/%Y  %H:%M", op.OperFirstMoveDate, op.OperFirstMoveTime));
    edtOperLastMoveDate->setText(DateAndTime("%A %d/%m/%Y  %H:%M", op.OperLastMoveDate, op.OperLastMoveTime));
    edtOperNote->setText(Text(op.OperNote));
}

void TfrmImportData::CheckDevicesConnection(std::function<void(bool allAnswered)> answer)
{
    std::vector<TEnrollDevice*> devices = CheckedDevices();
    if (devices.empty()) {
        // An empty list is the first day's: there is nothing to choose until devices are defined.
        ShowPlainMessage(FDevices.Count() == 0 ? kNoDeviceDefined : kNoDeviceChosen, this);
        if (answer)
            answer(false);
        return;
    }
    // A refused start, while a job runs, changes nothing and never calls `answer`, so an import
    // waiting on it does not start.
    if (!FRun->StartCheck(std::move(devices)))
        return;
    // Stored only after the start succeeded, so a refused start cannot replace the callback of the
    // check already running.
    FAfterCheck = std::move(answer);
    LockWhileRunning(true);
}

void TfrmImportData::ConnectionChecked(const std::vector<TEnrollDevConnectResult>& results)
{
    ShowNewLogLines();
    // The results come in the order of the checked entries, which cannot change meanwhile.
    QString names;
    // `next` walks the results in step with the checked rows: rows A (checked), B (unchecked), C
    // (checked) with results {ok, failed} leave A checked and uncheck and name C.
    std::size_t next = 0;
    for (int row = 0; row < chbDevices->count(); ++row) {
        QListWidgetItem* item = chbDevices->item(row);
        if (item->checkState() != Qt::Checked)
            continue;
        // The size test keeps an index past the results from being read; a checked row without a
        // result stays checked.
        if (next < results.size() && results[next] != ecrOk) {
            item->setCheckState(Qt::Unchecked);
            // QChar(13), a carriage return, comes before each name after the message text.
            names += QChar(13) + item->text();
        }
        ++next;
    }
    // Unlocked before the message and the callback, since the callback locks again when it starts
    // the import.
    LockWhileRunning(false);
    const bool allAnswered = names.isEmpty();
    if (!allAnswered)
        ShowPlainMessage(kNotConnected + names, this);
    // Moved out and cleared before the call, so the member is empty while the callback runs and
    // anything it stores stays.
    std::function<void(bool)> after = std::move(FAfterCheck);
    FAfterCheck = {};
    if (after)
        after(allAnswered);
    // After the callback: if it started the import, isRunning is true again and a pending close
    // waits for the import's end.
    CloseWhenRequested();
}

void TfrmImportData::ImportCheckedDevices()
{
    if (!OutputFolderProblem().empty()) {
        ShowPlainMessage(kNoOutputFolder, this);
        return;
    }
    // Checked before any terminal is contacted, so that the running import is not disturbed; the
    // run itself takes the lock.
    if (IsImportRunUnderWay()) {
        ShowImportUnderWay(this);
        return;
    }
    CheckDevicesConnection([this](bool allAnswered) {
        if (!allAnswered)
            return;
        LockWhileRunning(true);
        FRun->StartImport(CheckedDevices());
    });
}

void TfrmImportData::ImportStarted(TEnrollDevice* device)
{
    pnlImportTitle->setCaption(QStringLiteral(" جاري إستيراد بيانات الجهاز  (") + Text(device->DeviceName) +
                               QStringLiteral(")..."));
}

void TfrmImportData::ShowImportProgress(int TotalParts, int Partscomplete)
{
    // A total of 0 (a terminal without records) shows an empty bar rather than a busy one.
    pbImport->setMaximum(std::max(TotalParts, 1));
    pbImport->setValue(Partscomplete);
}

void TfrmImportData::RefreshImportLog(const std::vector<TImportLogLine>& lines)
{
    FLog->Append(lines);
    // Shown a moment later, together with the lines that come meanwhile.
    if (!FLogFollow->isActive())
        FLogFollow->start();
}

void TfrmImportData::ShowNewLogLines()
{
    // Stopped first because ConnectionChecked and ImportFinished call this directly; otherwise a
    // pending timeout would fire afterwards.
    FLogFollow->stop();
    // When Publish returns false, the selection and the scroll position stay where they are.
    if (!FLog->Publish())
        return;
    // The newest line selected and in view.
    lbLog->setCurrentIndex(FLog->index(FLog->rowCount() - 1));
    lbLog->scrollToBottom();
}

void TfrmImportData::ImportFinished()
{
    // Published before unlocking, so the run's last lines, its summary among them, are in view
    // when the controls come back.
    ShowNewLogLines();
    LockWhileRunning(false);
    pnlImportTitle->setCaption(QStringLiteral("..."));
    CloseWhenRequested();
}

void TfrmImportData::ImportRefused()
{
    // importRefused follows the end of the job, whose importFinished has already unlocked the
    // window; only the message remains.
    ShowImportUnderWay(this);
}

void TfrmImportData::CloseWhenRequested()
{
    if (FCloseRequested && !isRunning())
        close();
}

bool TfrmImportData::isRunning() const
{
    return FRun->isRunning();
}

void TfrmImportData::done(int result)
{
    // A close during a run only records the request; ConnectionChecked or ImportFinished closes
    // the window once the run has ended.
    if (isRunning()) {
        FCloseRequested = true;
        return;
    }
    if (ActiveImportWindow == this)
        ActiveImportWindow = nullptr;
    TSTForm::done(result);
}

void TfrmImportData::chbDevicesClick()
{
    QListWidgetItem* item = chbDevices->currentItem();
    // Reached from both clicks and current-row changes; a current item that is not selected shows
    // nothing.
    if (item != nullptr && item->isSelected())
        ShowLastOperation(*DeviceOf(item));
}

void TfrmImportData::btnCheckConnectingClick()
{
    CheckDevicesConnection();
}

void TfrmImportData::btnImportClick()
{
    ImportCheckedDevices();
}

void TfrmImportData::STButton1Click()
{
    OpenSettingsWindow();
}

void TfrmImportData::STButton2Click()
{
    OpenDevicesWindow(FDevices, TestConnection);
    FillDevicesCheckList();
}

void TfrmImportData::LockWhileRunning(bool locked)
{
    pnlDevicesList->setEnabled(!locked);
    pnlToolBar->setEnabled(!locked);
}

std::vector<TEnrollDevice*> TfrmImportData::CheckedDevices() const
{
    std::vector<TEnrollDevice*> devices;
    for (int row = 0; row < chbDevices->count(); ++row) {
        const QListWidgetItem* item = chbDevices->item(row);
        if (item->checkState() == Qt::Checked)
            devices.push_back(DeviceOf(item));
    }
    return devices;
}

TEnrollDevice* TfrmImportData::DeviceOf(const QListWidgetItem* item)
{
    return static_cast<TEnrollDevice*>(item->data(kDeviceRole).value<void*>());
}

void OpenImportWindow(TEnrollDevicesList& Devices)
{
    // Without an owner; it frees itself when it closes.
    auto* window = new TfrmImportData(Devices);
    // Set before exec, so the window stays registered for its whole modal session.
    ActiveImportWindow = window;
    window->exec();
}

} // namespace tarvik
