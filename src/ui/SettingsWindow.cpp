/*
 * Builds the modal settings window and moves the settings between memory and its controls. The
 * constructor creates every control as a child of the form and lays them out under a full-width
 * title strip. Signals wire the Save button to saveSettingsFromControls, Cancel to reject, and the
 * folder field's side button to the folder dialog. The checkbox enables or disables the time
 * field. Times of day cross between the stored fractions of a day and QTime through the two
 * helpers. OpenSettingsWindow builds the window, loads the controls and runs it modally.
 */
#include "ui/SettingsWindow.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

#include "env/IniFile.h"
#include "env/Settings.h"
#include "ui/FileErrorText.h"
#include "ui/FolderDialog.h"
#include "ui/MessageDialog.h"
#include "ui/ProgramStyle.h"
#include "ui/STButton.h"
#include "ui/STEdit.h"
#include "ui/STPanel.h"
#include "ui/TimeEdit.h"

namespace tarvik {

namespace {

// A fixed size; setFixedSize below keeps the window from being resized.
constexpr QSize kSettingsSize{477, 241};
constexpr QSize kButtonSize{100, 32};
// A double, so that DayFraction divides in floating point rather than truncating.
constexpr double kMsecsPerDay = 24.0 * 60 * 60 * 1000;

// The settings hold times of day as fractions of a day.
QTime TimeOfDay(double fraction)
{
    // Rounds to the nearest millisecond, then keeps the result inside one day: 0.5 gives
    // 43,200,000 ms (12:00), 1.0 or more gives 86,399,999 ms (23:59:59.999), and a negative
    // fraction gives 0.
    const double msecs = std::clamp(std::round(fraction * kMsecsPerDay), 0.0, kMsecsPerDay - 1);
    // The clamped value is at most 86,399,999, which fits an int.
    return QTime::fromMSecsSinceStartOfDay(int(msecs));
}

double DayFraction(QTime time)
{
    // The inverse of TimeOfDay: 16:00 is 57,600,000 ms, or about 0.6667 of a day.
    return time.msecsSinceStartOfDay() / kMsecsPerDay;
}

} // namespace

// Every control is parented to the form, so it is freed along with the form.
TfrmSettings::TfrmSettings(QWidget* parent)
    : TSTForm(QStringLiteral("frmSettings"), TFrame::Framed, parent),
      pnlTitle(new TSTPanel(QStringLiteral("pnlTitle"), TSTPanel::TRole::Toolbar, this)),
      STPanel4(new TSTPanel(QStringLiteral("STPanel4"), TSTPanel::TRole::Heading, this)),
      RadioButton1(new QRadioButton(QStringLiteral("حفظ البيانات إلى مجلد"), this)),
      edtImportedDataDir(new TSTEdit(QStringLiteral("edtImportedDataDir"),
                                     QStringLiteral("مسار حفظ البيانات المستوردة"), TInputType::Text, this)),
      chbAutoImport(new QCheckBox(QStringLiteral("الإستيراد التلقائي لبيانات الدوام الساعة :"), this)),
      dtpImportTime(new TTimeEdit(this)),
      chbSaveExportedData(new QCheckBox(QStringLiteral("الإحتفاظ بنسخة من البيانات المستوردة الساعة :"), this)),
      btnSave(new TSTButton(QStringLiteral("btnSave"), QStringLiteral("حفظ"), QStringLiteral("save"), this)),
      btnCancel(new TSTButton(QStringLiteral("btnCancel"), QStringLiteral("إلغاء"), QStringLiteral("cancel"), this))
{
    setWindowTitle(QStringLiteral("الإعدادات"));
    setFixedSize(kSettingsSize);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    pnlTitle->setCaption(QStringLiteral("الإعدادات"));
    pnlTitle->setFont(ProgramFontPixels(TFontFace::Tahoma, 15, true));
    pnlTitle->setFixedHeight(36);
    STPanel4->setCaption(QStringLiteral("حفظ البيانات المستوردة"));
    // AlignLeading is resolved against the panel's layout direction when TSTPanel paints, so it
    // becomes the reading start of the window.
    STPanel4->setCaptionAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    STPanel4->setFont(ProgramFontPixels(TFontFace::Tahoma, 12, true));
    STPanel4->setFixedHeight(26);

    // The one save mode there is.
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);

    // The heading panel above the field stands in for its caption.
    edtImportedDataDir->setCaptionVisible(false);
    // Read-only, so the folder can change only through the side button and
    // edtImportedDataDirButtonClick.
    edtImportedDataDir->setReadOnly(true);
    // Paths read left to right; they stand at the field's right end as the window reads.
    edtImportedDataDir->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    edtImportedDataDir->addSideButton(QStringLiteral("folder"), QStringLiteral("إختيار المجلد"));

    chbAutoImport->setObjectName(QStringLiteral("chbAutoImport"));
    // This default and the 16:00 below hold only until loadSettingsToControls puts the stored
    // values in.
    chbAutoImport->setChecked(true);
    dtpImportTime->setObjectName(QStringLiteral("dtpImportTime"));
    // A clock time reads left to right ("16:00"), its arrows at its right end.
    dtpImportTime->setLayoutDirection(Qt::LeftToRight);
    dtpImportTime->setTime(QTime(16, 0));
    dtpImportTime->setFixedWidth(110);
    chbSaveExportedData->setObjectName(QStringLiteral("chbSaveExportedData"));
    // Hidden, so the box layout gives it no room. Its state is neither loaded nor saved here.
    chbSaveExportedData->hide();

    for (TSTButton* button : {btnSave, btnCancel})
        button->setFixedSize(kButtonSize);
    // Enter saves, wherever the focus is but on Cancel.
    btnSave->setDefault(true);

    auto* autoImport = new QHBoxLayout;
    autoImport->addWidget(chbAutoImport);
    autoImport->addWidget(dtpImportTime);
    autoImport->addStretch(1);

    // Right to left: Save, then Cancel at the window's left end.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 10, 12, 10);
    body->setSpacing(8);
    body->addWidget(STPanel4);
    body->addWidget(RadioButton1);
    body->addWidget(edtImportedDataDir);
    body->addLayout(autoImport);
    body->addWidget(chbSaveExportedData);
    body->addStretch(1);
    body->addLayout(buttons);

    // The outer layout has no margins, so the title strip runs edge to edge. The body gets stretch
    // factor 1, so it takes all the height left over.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTitle);
    layout->addLayout(body, 1);

    // toggled fires only when the state changes, which is why loadSettingsToControls also sets the
    // enabled state directly.
    connect(chbAutoImport, &QCheckBox::toggled, dtpImportTime, &QWidget::setEnabled);
    connect(edtImportedDataDir, &TSTEdit::sideButtonClicked, this, &TfrmSettings::edtImportedDataDirButtonClick);
    connect(btnSave, &TSTButton::clicked, this, &TfrmSettings::saveSettingsFromControls);
    // Cancel leaves the settings in memory and on disk untouched.
    connect(btnCancel, &TSTButton::clicked, this, &TfrmSettings::reject);
}

void TfrmSettings::loadSettingsToControls()
{
    edtImportedDataDir->setText(QString::fromStdString(ImportedDataDir));
    chbAutoImport->setChecked(AutoImport);
    // Keeps the time field's enabled state in step with the box even when setChecked changed
    // nothing and emitted no toggled.
    dtpImportTime->setEnabled(chbAutoImport->isChecked());
    // TTimeEdit::setTime keeps only hours and minutes, so any seconds in the stored fraction are
    // dropped.
    dtpImportTime->setTime(TimeOfDay(ImportTime));
}

void TfrmSettings::saveSettingsFromControls()
{
    // The folder is taken as it stands, empty or not.
    ImportedDataDir = edtImportedDataDir->text().toStdString();
    AutoImport = chbAutoImport->isChecked();
    // TTimeEdit::time reads the text as it stands, so a time typed without leaving the field, such
    // as "7:30 م" (19:30), is what gets saved.
    ImportTime = DayFraction(dtpImportTime->time());
    try {
        // Without a program path, so that "set_appPath" stays as it is.
        SaveSettings({});
    } catch (const EIniFileException& error) {
        // The window stays open for another try or a cancel; the values above are in memory.
        ShowErrorMessage(FileErrorText(QStringLiteral("تعذر حفظ الإعدادات في الملف"), error.FileName(), error.Error(),
                                       error.Reason(), QStringLiteral("لم تحفظ الإعدادات، يمكن المحاولة مرة أخرى.")));
        return;
    }
    // Reached only after the file has been written. accept ends exec in OpenSettingsWindow.
    accept();
}

void TfrmSettings::edtImportedDataDirButtonClick()
{
    // A cancelled dialog changes nothing.
    const QString folder = ChooseFolder(this, edtImportedDataDir->text());
    // An empty folder means the dialog was cancelled.
    if (!folder.isEmpty())
        edtImportedDataDir->setText(folder);
}

void OpenSettingsWindow()
{
    // Made without a parent. TSTForm sets WA_DeleteOnClose, so the window frees itself once
    // closed, and the pointer must not be used after exec returns.
    auto* settings = new TfrmSettings;
    settings->loadSettingsToControls();
    // Blocks in the dialog's own event loop until Save succeeds or the window is cancelled or
    // closed.
    settings->exec();
}

} // namespace tarvik
