#pragma once
// TfrmSettings: the modal settings window. It edits the folder for imported data (chosen through
// the system folder dialog only), the automatic daily import and its time, and writes all the
// settings when the administrator saves. Cancel, Esc and the close box save nothing. A save that
// fails shows its error and leaves the window open, with the edited values already in memory.

#include "ui/STForm.h"

class QCheckBox;
class QRadioButton;
class QTimeEdit;

namespace tarvik {

class TSTButton;
class TSTEdit;
class TSTPanel;

class TfrmSettings : public TSTForm {
    Q_OBJECT

public:
    explicit TfrmSettings(QWidget* parent = nullptr);

    // The settings in memory into the controls.
    void loadSettingsToControls();
    // The controls into the settings in memory, then the whole settings file; closes the window
    // once the file is written.
    void saveSettingsFromControls();

private:
    void edtImportedDataDirButtonClick();

    TSTPanel* pnlTitle;
    TSTPanel* STPanel4;
    QRadioButton* RadioButton1;
    TSTEdit* edtImportedDataDir;
    QCheckBox* chbAutoImport;
    QTimeEdit* dtpImportTime;
    QCheckBox* chbSaveExportedData;
    TSTButton* btnSave;
    TSTButton* btnCancel;
};

// Shows the settings window modally; it frees itself when it closes.
void OpenSettingsWindow();

} // namespace tarvik
