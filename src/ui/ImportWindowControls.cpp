// The controls of the import window and where they stand: the tool bar at the top, the device side
// on the right (list, connection button, last operation, import button), the run display on the
// left (title, progress bar, log list).
#include <QHBoxLayout>
#include <QListView>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/ImportLogModel.h"
#include "ui/ImportWindow.h"
#include "ui/ProgramStyle.h"
#include "ui/RowHeightDelegate.h"
#include "ui/STButton.h"
#include "ui/STEdit.h"
#include "ui/STPanel.h"

namespace tarvik {

namespace {

// The starting size; shrinking the window stops at the minimum size set in BuildControls.
constexpr QSize kClientSize{757, 484};
constexpr int kToolBarHeight = 41;
// The device side keeps this width; as the window grows, only the run display widens.
constexpr int kDeviceSideWidth = 287;
constexpr int kHeadingHeight = 24;
// One caption width for every last-operation field, so their edit boxes line up under each other.
constexpr int kFieldCaptionWidth = 92;

TSTPanel* Heading(const QString& objectName, const QString& caption, QWidget* parent)
{
    // A fixed height and one font give both device-side headings the same look.
    auto* heading = new TSTPanel(objectName, TSTPanel::TRole::Heading, parent);
    heading->setCaption(caption);
    heading->setFixedHeight(kHeadingHeight);
    heading->setFont(ProgramFontPixels(TFontFace::Tahoma, 12, true));
    return heading;
}

TSTEdit* ReadOnlyField(const QString& objectName, const QString& caption, QWidget* parent)
{
    auto* field = new TSTEdit(objectName, caption, TInputType::Text, parent);
    // Read-only: the fields only show what ShowLastOperation puts in them.
    field->setReadOnly(true);
    field->setCaptionWidth(kFieldCaptionWidth);
    return field;
}

} // namespace

void TfrmImportData::BuildControls()
{
    setWindowTitle(QStringLiteral("Tarvik"));
    // Right to left for the whole window, so the device side, added first to the body row, stands
    // on the right, and the tool bar buttons start from the right end.
    setLayoutDirection(Qt::RightToLeft);
    // Minimise and close boxes, no maximise box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(kClientSize);
    setMinimumSize(560, 380);

    pnlToolBar = new TSTPanel(QStringLiteral("pnlToolBar"), TSTPanel::TRole::Toolbar, this);
    pnlToolBar->setCaption(QStringLiteral("إستيراد بيانات أجهزة الدوام"));
    pnlToolBar->setFont(ProgramFontPixels(TFontFace::Arial, 17, true));
    pnlToolBar->setFixedHeight(kToolBarHeight);
    STButton1 = TSTButton::PictureOnly(QStringLiteral("STButton1"), QStringLiteral("settings"),
                                       QStringLiteral("الإعدادات"), {26, 26}, pnlToolBar);
    STButton2 = TSTButton::PictureOnly(QStringLiteral("STButton2"), QStringLiteral("devices"),
                                       QStringLiteral("تعريف أجهزة مراقبة الدوام"), {26, 26}, pnlToolBar);
    // Both tool bar buttons are built and their clicks are wired, but hidden they cannot be
    // clicked, so the settings and devices windows do not open from here.
    STButton1->hide();
    STButton2->hide();
    auto* toolBarLayout = new QHBoxLayout(pnlToolBar);
    toolBarLayout->setContentsMargins(6, 2, 6, 2);
    toolBarLayout->addWidget(STButton1);
    toolBarLayout->addWidget(STButton2);
    // The stretch after the buttons keeps them together at the row's start, the right end under
    // the window's direction.
    toolBarLayout->addStretch();

    // The device side, on the right.
    pnlDevicesList = new TSTPanel(QStringLiteral("pnlDevicesList"), TSTPanel::TRole::Group, this);
    pnlDevicesList->setFixedWidth(kDeviceSideWidth);
    STPanel5 = Heading(QStringLiteral("STPanel5"), QStringLiteral(" قائمة  الأجهزة "), pnlDevicesList);
    btnCheckConnecting = new TSTButton(QStringLiteral("btnCheckConnecting"), QStringLiteral("فحص الإتصال"),
                                       QStringLiteral("connect"), pnlDevicesList);
    btnCheckConnecting->setMinimumHeight(30);
    chbDevices = new QListWidget(pnlDevicesList);
    chbDevices->setObjectName(QStringLiteral("chbDevices"));
    // The same row-height delegate and uniform sizes as the log, so every device entry has one
    // height.
    chbDevices->setItemDelegate(new TRowHeightDelegate(chbDevices));
    chbDevices->setUniformItemSizes(true);
    STPanel7 = Heading(QStringLiteral("STPanel7"), QStringLiteral("بيانات آخر عملية إستيراد : "), pnlDevicesList);
    edtOperDate = ReadOnlyField(QStringLiteral("edtOperDate"), QStringLiteral("تاريخ العملية : "), pnlDevicesList);
    edtOperTotalEnrolls =
        ReadOnlyField(QStringLiteral("edtOperTotalEnrolls"), QStringLiteral("عدد الحركات"), pnlDevicesList);
    edtOperFirstMoveDate =
        ReadOnlyField(QStringLiteral("edtOperFirstMoveDate"), QStringLiteral("الحركة الأولى"), pnlDevicesList);
    edtOperLastMoveDate =
        ReadOnlyField(QStringLiteral("edtOperLastMoveDate"), QStringLiteral("الحركة الأخيرة "), pnlDevicesList);
    edtOperNote = ReadOnlyField(QStringLiteral("edtOperNote"), QStringLiteral("ملاحظات"), pnlDevicesList);
    btnImport = new TSTButton(QStringLiteral("btnImport"), QStringLiteral("بدأ إستيراد البيانات"),
                              QStringLiteral("import"), pnlDevicesList);
    btnImport->setMinimumHeight(36);

    auto* deviceSide = new QVBoxLayout(pnlDevicesList);
    deviceSide->setContentsMargins(6, 6, 6, 6);
    deviceSide->setSpacing(5);
    deviceSide->addWidget(STPanel5);
    deviceSide->addWidget(btnCheckConnecting);
    // Stretch factor 1: the device list takes whatever height the headings, fields and buttons
    // leave.
    deviceSide->addWidget(chbDevices, 1);
    deviceSide->addWidget(STPanel7);
    for (TSTEdit* field : {edtOperDate, edtOperTotalEnrolls, edtOperFirstMoveDate, edtOperLastMoveDate, edtOperNote})
        deviceSide->addWidget(field);
    deviceSide->addSpacing(4);
    deviceSide->addWidget(btnImport);

    // The run display, the rest of the window.
    pnlMain = new TSTPanel(QStringLiteral("pnlMain"), TSTPanel::TRole::Body, this);
    pnlImportTitle = new TSTPanel(QStringLiteral("pnlImportTitle"), TSTPanel::TRole::Message, pnlMain);
    // A placeholder title until ImportStarted names the device being imported; ImportFinished sets
    // another one.
    pnlImportTitle->setCaption(QStringLiteral("......."));
    pnlImportTitle->setFont(ProgramFontPixels(TFontFace::Tahoma, 13, true));
    pnlImportTitle->setFixedHeight(34);
    pbImport = new QProgressBar(pnlMain);
    pbImport->setObjectName(QStringLiteral("pbImport"));
    // A range of 0 to 1000 at 0 shows an empty bar until the first progress report sets its own
    // maximum.
    pbImport->setRange(0, 1000);
    pbImport->setValue(0);
    pbImport->setTextVisible(false);
    pbImport->setFixedHeight(18);
    lbLog = new QListView(pnlMain);
    lbLog->setObjectName(QStringLiteral("lbLog"));
    // FLog is already set: the constructor's initializer list creates the model before its body
    // calls BuildControls.
    lbLog->setModel(FLog);
    lbLog->setSelectionMode(QAbstractItemView::SingleSelection);
    lbLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The log's lines are English texts with names and addresses inside: read left to right.
    lbLog->setLayoutDirection(Qt::LeftToRight);
    // One line height for all, whatever the first line holds, so that a log of a million lines
    // stays quick to lay out.
    lbLog->setItemDelegate(new TRowHeightDelegate(lbLog));
    lbLog->setUniformItemSizes(true);

    auto* runDisplay = new QVBoxLayout(pnlMain);
    runDisplay->setContentsMargins(6, 6, 6, 6);
    runDisplay->setSpacing(5);
    runDisplay->addWidget(pnlImportTitle);
    runDisplay->addWidget(pbImport);
    runDisplay->addWidget(lbLog, 1);

    // Created without a parent widget; adding it to the window's layout below makes that layout
    // its owner.
    auto* body = new QHBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    body->setSpacing(6);
    body->addWidget(pnlDevicesList);
    // Only the run display stretches, so extra width goes to the log while the device side keeps
    // its fixed width.
    body->addWidget(pnlMain, 1);

    auto* window = new QVBoxLayout(this);
    // No margins, so the tool bar spans the window's full width; the body row keeps its own
    // margins.
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(pnlToolBar);
    window->addLayout(body, 1);
}

} // namespace tarvik
