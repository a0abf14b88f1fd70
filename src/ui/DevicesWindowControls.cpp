// The controls of the devices window and where they stand: the title, the device list on the right,
// three groups of fields on the left, the action and answer buttons in the strip at the bottom.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/DevicesWindow.h"
#include "ui/ProgramStyle.h"
#include "ui/STButton.h"
#include "ui/STComboBox.h"
#include "ui/STEdit.h"
#include "ui/STPanel.h"

namespace tarvik {

namespace {

// This spacing is shared by the group bodies and the settings panels, so rows line up across them.
constexpr int kRowSpacing = 5;

// A bordered group with its heading strip; the fields go into `body`.
TSTPanel* Group(const QString& objectName, const QString& heading, QWidget* parent, QVBoxLayout*& body)
{
    // The heading is added to the body first, so every field added through `body` later lands
    // under it.
    auto* group = new TSTPanel(objectName, TSTPanel::TRole::Group, parent);
    auto* title = new TSTPanel(objectName + QStringLiteral("Heading"), TSTPanel::TRole::Heading, group);
    title->setCaption(heading);
    title->setFixedHeight(22);
    title->setFont(ProgramFontPixels(TFontFace::Tahoma, 12, true));
    // Installing the layout on the group makes `group` the body's parentWidget, which Field, List
    // and Check use as the parent.
    body = new QVBoxLayout(group);
    body->setContentsMargins(6, 6, 6, 6);
    body->setSpacing(kRowSpacing);
    body->addWidget(title);
    return group;
}

TSTEdit* Field(QVBoxLayout* body, const QString& objectName, const QString& caption, int captionWidth,
               TInputType inputType = TInputType::Text)
{
    // The caption width is passed per call, so fields that share a width line up their edit boxes.
    auto* field = new TSTEdit(objectName, caption, inputType, body->parentWidget());
    field->setCaptionWidth(captionWidth);
    body->addWidget(field);
    return field;
}

TSTComboBox* List(QVBoxLayout* body, const QString& objectName, const QString& caption, int captionWidth,
                  const QStringList& entries)
{
    auto* list = new TSTComboBox(objectName, caption, body->parentWidget());
    list->setCaptionWidth(captionWidth);
    // The entries' order gives the combo's positions, which the window reads and stores as values.
    list->setItems(entries);
    body->addWidget(list);
    return list;
}

QCheckBox* Check(QVBoxLayout* body, const QString& objectName, const QString& caption)
{
    // A check box takes no caption width; it sits in the column at its own width.
    auto* check = new QCheckBox(caption, body->parentWidget());
    check->setObjectName(objectName);
    body->addWidget(check);
    return check;
}

// A panel of two fields that the connection type shows or hides.
TSTPanel* SettingsPanel(const QString& objectName, QWidget* parent, QVBoxLayout*& rows)
{
    auto* panel = new TSTPanel(objectName, TSTPanel::TRole::Body, parent);
    rows = new QVBoxLayout(panel);
    // Zero margins keep the panel's fields in line with the group's other fields outside the
    // panel.
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kRowSpacing);
    return panel;
}

// A strip of buttons, in a right-to-left window from the right.
QWidget* ButtonRow(const QString& objectName, QWidget* parent, std::initializer_list<TSTButton*> buttons)
{
    auto* row = new QWidget(parent);
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (TSTButton* button : buttons) {
        // The buttons are created without a parent and are reparented to the strip here.
        button->setParent(row);
        button->setMinimumSize(104, 30);
        layout->addWidget(button);
    }
    return row;
}

} // namespace

void TFrmDevices::BuildControls()
{
    setWindowTitle(QStringLiteral("إدارة الأجهزة"));
    // Right to left, every horizontal layout below places its first widget on the right.
    setLayoutDirection(Qt::RightToLeft);
    // The window's size is fixed, so the layouts below share a known area.
    setFixedSize(696, 490);

    pnlTitle = new TSTPanel(QStringLiteral("pnlTitle"), TSTPanel::TRole::Heading, this);
    pnlTitle->setCaption(QStringLiteral("تعريف الأجهزة"));
    pnlTitle->setFont(ProgramFontPixels(TFontFace::Arial, 17, true));
    pnlTitle->setFixedHeight(36);

    pnlClient = new TSTPanel(QStringLiteral("pnlClient"), TSTPanel::TRole::Body, this);

    // The device list, on the right.
    pnlDevicesList = new TSTPanel(QStringLiteral("pnlDevicesList"), TSTPanel::TRole::Group, pnlClient);
    // The list keeps a fixed width, and the stretch factor of 1 below gives it all the height left
    // under its heading.
    pnlDevicesList->setFixedWidth(170);
    auto* listHeading = new TSTPanel(QStringLiteral("pnlDevicesListHeading"), TSTPanel::TRole::Heading, pnlDevicesList);
    listHeading->setCaption(QStringLiteral(" قائمة الأجهزة"));
    listHeading->setFixedHeight(22);
    listHeading->setFont(ProgramFontPixels(TFontFace::Tahoma, 12, true));
    lbDevices = new QListWidget(pnlDevicesList);
    lbDevices->setObjectName(QStringLiteral("lbDevices"));
    lbDevices->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* listLayout = new QVBoxLayout(pnlDevicesList);
    listLayout->setContentsMargins(6, 6, 6, 6);
    listLayout->setSpacing(kRowSpacing);
    listLayout->addWidget(listHeading);
    listLayout->addWidget(lbDevices, 1);

    // The device's own values.
    constexpr int infoCaption = 72;
    QVBoxLayout* info = nullptr;
    auto* pnlDeviceInfo = Group(QStringLiteral("pnlDeviceInfo"), QStringLiteral("معلومات الجهاز"), pnlClient, info);
    edtDeviceId =
        Field(info, QStringLiteral("edtDeviceId"), QStringLiteral("رقم الجهاز"), infoCaption, TInputType::Integer);
    edtDeviceName = Field(info, QStringLiteral("edtDeviceName"), QStringLiteral("اسم الجهاز"), infoCaption);
    edtDeviceLName = Field(info, QStringLiteral("edtDeviceLName"), QStringLiteral("الاسم اللاتيني"), infoCaption);
    edtDeviceLocation = Field(info, QStringLiteral("edtDeviceLocation"), QStringLiteral("موقع الجهاز"), infoCaption);
    // The positions of these entries are cast to TEnrollDevType in the test and stored as the
    // device type.
    cbDeviceType = List(info, QStringLiteral("cbDeviceType"), QStringLiteral("النوع"), infoCaption,
                        {QStringLiteral("جهاز بصمة شاشة عادية"), QStringLiteral("جهاز كف"),
                         QStringLiteral("جهاز بصمة شاشة ملونة"), QStringLiteral("ZKVer3")});
    chbDeviceActive = Check(info, QStringLiteral("chbDeviceActive"), QStringLiteral("تفعيل الجهاز"));
    edtDeviceNote = Field(info, QStringLiteral("edtDeviceNote"), QStringLiteral("ملاحظات"), infoCaption);
    info->addStretch(1);

    // How the terminal is reached.
    // Wide enough for the push panel's serial number caption; the group below lines up with it.
    constexpr int connectionCaption = 100;
    QVBoxLayout* connection = nullptr;
    auto* pnlConnectionSettings =
        Group(QStringLiteral("pnlConnectionSettings"), QStringLiteral("إعدادات الإتصال"), pnlClient, connection);
    // The order must match kSerialPosition, kNetworkPosition and kPushPosition; the third entry
    // (USB) has no panel.
    cbConnectType =
        List(connection, QStringLiteral("cbConnectType"), QStringLiteral("طريقة الإتصال"), connectionCaption,
             {QStringLiteral("منفذ تسلسلي"), QStringLiteral("شبكة محلية"), QStringLiteral("USB"),
              QStringLiteral("الجهاز يرسل البيانات")});
    btnConnectTest = new TSTButton(QStringLiteral("btnConnectTest"), QStringLiteral("فحص الإتصال"),
                                   QStringLiteral("connect"), pnlConnectionSettings);
    btnConnectTest->setPicture(QStringLiteral("connect"), {16, 16});
    lblConnectTesting = new QLabel(QStringLiteral("جاري فحص الإتصال…"), pnlConnectionSettings);
    lblConnectTesting->setObjectName(QStringLiteral("lblConnectTesting"));
    // The label stays hidden until LockWhileTesting shows it for the length of a test.
    lblConnectTesting->hide();
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(btnConnectTest);
    // The label takes the row's spare width, so the button keeps its own size.
    testRow->addWidget(lblConnectTesting, 1);
    connection->addLayout(testRow);

    // The serial, the network and the push panel share one place; the container keeps its height
    // when the connection type hides them all (USB).
    auto* panels = new QWidget(pnlConnectionSettings);
    panels->setObjectName(QStringLiteral("pnlPortSettings"));
    // All three panels share grid cell (0,0) and overlap; cbConnectTypecbChange keeps at most one
    // visible.
    auto* panelsLayout = new QGridLayout(panels);
    panelsLayout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* serial = nullptr;
    pnlComPortSettings = SettingsPanel(QStringLiteral("pnlComPortSettings"), panels, serial);
    edtComPort = Field(serial, QStringLiteral("edtComPort"), QStringLiteral("المنفذ"), connectionCaption);
    edtComBaudRate = Field(serial, QStringLiteral("edtComBaudRate"), QStringLiteral("السرعة"), connectionCaption,
                           TInputType::Integer);
    QVBoxLayout* network = nullptr;
    pnlLanPortSettings = SettingsPanel(QStringLiteral("pnlLanPortSettings"), panels, network);
    edtIpAddress = Field(network, QStringLiteral("edtIpAddress"), QStringLiteral("العنوان"), connectionCaption);
    edtIpPort =
        Field(network, QStringLiteral("edtIpPort"), QStringLiteral("المنفذ"), connectionCaption, TInputType::Integer);
    QVBoxLayout* push = nullptr;
    pnlPushSettings = SettingsPanel(QStringLiteral("pnlPushSettings"), panels, push);
    edtDeviceSerialNo =
        Field(push, QStringLiteral("edtDeviceSerialNo"), QStringLiteral("الرقم التسلسلي للجهاز"), connectionCaption);
    edtPushAddress = Field(push, QStringLiteral("edtPushAddress"), QStringLiteral("العنوان"), connectionCaption);
    // Pushes are taken from any address unless one is given.
    edtPushAddress->edit()->setPlaceholderText(QStringLiteral("اختياري"));
    // The tallest panel's size hint is measured after its fields are added, and it becomes the
    // minimum height, so switching types does not move what lies below.
    int panelsHeight = 0;
    for (QWidget* panel : {pnlComPortSettings, pnlLanPortSettings, pnlPushSettings}) {
        panelsLayout->addWidget(panel, 0, 0);
        panelsHeight = std::max(panelsHeight, panel->sizeHint().height());
    }
    panels->setMinimumHeight(panelsHeight);
    connection->addWidget(panels);
    // The key field sits outside the switching panels, so it shows for every connection type,
    // though validation ignores it for push devices.
    edtCommPassword =
        Field(connection, QStringLiteral("edtCommPassword"), QStringLiteral("الشيفرة"), connectionCaption);

    // How the movements are treated.
    constexpr int advancedCaption = connectionCaption;
    QVBoxLayout* advanced = nullptr;
    auto* pnlAdvancedSettings =
        Group(QStringLiteral("pnlAdvancedSettings"), QStringLiteral("إعدادات متقدمة"), pnlClient, advanced);
    cbMovesType = List(advanced, QStringLiteral("cbMovesType"), QStringLiteral("نوع الحركات"), advancedCaption,
                       {QStringLiteral("تحديد تلقائي"), QStringLiteral("تحديد من الجهاز"), QStringLiteral("دخول دائما"),
                        QStringLiteral("خروج دائما")});
    // Positions 0 to 2 become DeviceEmptySetting when a device is saved.
    cbMovesClearMethod =
        List(advanced, QStringLiteral("cbMovesClearMethod"), QStringLiteral("تفريغ الحركات"), advancedCaption,
             {QStringLiteral("عدم التفريغ"), QStringLiteral("التفريغ دائما"),
              QStringLiteral("الإحتفاظ بالحركات في الجهاز وإستيراد الجديدة فقط")});
    // This field is built directly instead of through Field, so it gets no shared caption width;
    // its edit box is narrowed to 60 pixels and it hugs the leading edge.
    edtDiscardMinuts = new TSTEdit(QStringLiteral("edtDiscardMinuts"), QStringLiteral("تجاهل الحركات المتكررة خلال"),
                                   TInputType::Integer, pnlAdvancedSettings);
    edtDiscardMinuts->edit()->setFixedWidth(60);
    advanced->addWidget(edtDiscardMinuts, 0, Qt::AlignLeading);
    chbSaveEnrollData =
        Check(advanced, QStringLiteral("chbSaveEnrollData"), QStringLiteral("الإحتفاظ بنسخة من الملفات المستوردة"));

    auto* settingsColumn = new QVBoxLayout;
    settingsColumn->setSpacing(8);
    settingsColumn->addWidget(pnlConnectionSettings);
    settingsColumn->addWidget(pnlAdvancedSettings);
    // The stretch keeps both groups at the top of the column.
    settingsColumn->addStretch(1);

    auto* client = new QHBoxLayout(pnlClient);
    client->setContentsMargins(8, 8, 8, 8);
    client->setSpacing(8);
    // In right-to-left order the list stands on the right, the device group in the middle and the
    // settings column on the left; the last two share the spare width equally.
    client->addWidget(pnlDevicesList);
    client->addWidget(pnlDeviceInfo, 1);
    client->addLayout(settingsColumn, 1);

    // The action buttons at the strip's right end, the answer buttons at its left end; one set shows.
    pnlButtons = new TSTPanel(QStringLiteral("pnlButtons"), TSTPanel::TRole::Toolbar, this);
    // The strip's height is fixed, so the client area takes any change in the window's height.
    pnlButtons->setFixedHeight(44);
    btnAdd = new TSTButton(QStringLiteral("btnAdd"), QStringLiteral("إضافة جهاز"));
    btnEdit = new TSTButton(QStringLiteral("btnEdit"), QStringLiteral("تعديل"));
    btnDelete = new TSTButton(QStringLiteral("btnDelete"), QStringLiteral("حذف"));
    pnlBtnsAction = ButtonRow(QStringLiteral("pnlBtnsAction"), pnlButtons, {btnAdd, btnEdit, btnDelete});
    btnSave = new TSTButton(QStringLiteral("btnSave"), QStringLiteral("حفظ"), QStringLiteral("save"));
    btnCancel = new TSTButton(QStringLiteral("btnCancel"), QStringLiteral("إلغاء"), QStringLiteral("cancel"));
    pnlBtnsRespone = ButtonRow(QStringLiteral("pnlBtnsRespone"), pnlButtons, {btnSave, btnCancel});
    // Enter saves, after the checks, while the answer buttons show.
    btnSave->setDefault(true);
    auto* strip = new QHBoxLayout(pnlButtons);
    strip->setContentsMargins(8, 6, 8, 6);
    // The stretch between the two rows pushes the action buttons to the right end and the answer
    // buttons to the left end.
    strip->addWidget(pnlBtnsAction);
    strip->addStretch(1);
    strip->addWidget(pnlBtnsRespone);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTitle);
    // Only the client area stretches; the title and the button strip keep their fixed heights.
    layout->addWidget(pnlClient, 1);
    layout->addWidget(pnlButtons);
}

} // namespace tarvik
